// Polling with a deadline and an error that says what was awaited.

export interface WaitOptions {
  timeoutMs: number;
  intervalMs?: number;
  // Shown in the timeout error: "timed out after 5000 ms waiting for <what>".
  what: string;
  // Extra context for the timeout error (process output, last value seen).
  detail?: () => string;
}

// Calls `check` until it returns a value other than false/undefined/null and
// resolves with it. An exception thrown by `check` ends the wait at once.
export async function waitFor<T>(
  check: () => T | false | undefined | null | Promise<T | false | undefined | null>,
  options: WaitOptions,
): Promise<T> {
  const deadline = Date.now() + options.timeoutMs;
  const interval = options.intervalMs ?? 50;
  for (;;) {
    const value = await check();
    if (value !== false && value !== undefined && value !== null) return value;
    if (Date.now() >= deadline) {
      const detail = options.detail ? `\n${options.detail()}` : "";
      throw new Error(`timed out after ${options.timeoutMs} ms waiting for ${options.what}${detail}`);
    }
    await sleep(interval);
  }
}

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
