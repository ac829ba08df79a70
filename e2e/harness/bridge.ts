// Calls into the page's command bridge (window.__SHELL_INTERNALS__) from a
// WebDriver session.
import type { Json } from "./json.js";
import type { WebDriverSession } from "./webdriver.js";
import { waitFor } from "./wait.js";

export type InvokeResult = { ok: true; value: unknown } | { ok: false; error: string };

// Runs in the page. Answers a tagged record so that a missing bridge or a
// rejection that is not a string (both contract breaches) can be told apart
// from an ordinary command error.
const INVOKE_SCRIPT = `
const [cmd, args, done] = arguments;
const shell = window.__SHELL_INTERNALS__;
if (!shell || typeof shell.invoke !== "function") {
  done({ kind: "no-bridge", href: location.href });
  return;
}
let pending;
try {
  pending = shell.invoke(cmd, args);
} catch (error) {
  done({ kind: "threw", detail: String(error) });
  return;
}
Promise.resolve(pending).then(
  (value) => done({ kind: "ok", value: value === undefined ? null : value }),
  (error) => typeof error === "string"
    ? done({ kind: "error", error })
    : done({ kind: "bad-rejection", detail: typeof error + ": " + String(error && error.message || error) }),
);
`;

function field(record: unknown, key: string): unknown {
  return typeof record === "object" && record !== null ? (record as Record<string, unknown>)[key] : undefined;
}

// Invokes `cmd` with `args` in the session's current page. Command errors
// come back as {ok: false, error}; a page without the bridge, a throwing
// invoke or a rejection with something other than a string throw instead,
// since each means the bridge itself is broken.
export async function invoke(
  session: WebDriverSession,
  cmd: string,
  args: { [key: string]: Json } = {},
): Promise<InvokeResult> {
  const answer = await session.executeAsync(INVOKE_SCRIPT, [cmd, args]);
  switch (field(answer, "kind")) {
    case "ok":
      return { ok: true, value: field(answer, "value") };
    case "error":
      return { ok: false, error: String(field(answer, "error")) };
    case "no-bridge":
      throw new Error(`invoke ${cmd}: the page ${String(field(answer, "href"))} has no __SHELL_INTERNALS__`);
    case "threw":
      throw new Error(
        `invoke ${cmd}: __SHELL_INTERNALS__.invoke threw instead of rejecting: ${String(field(answer, "detail"))}`,
      );
    case "bad-rejection":
      throw new Error(`invoke ${cmd}: rejected with a non-string (${String(field(answer, "detail"))})`);
    default:
      throw new Error(`invoke ${cmd}: unexpected answer ${JSON.stringify(answer)}`);
  }
}

// Invokes and insists on success; the error text becomes the exception.
export async function invokeOk(
  session: WebDriverSession,
  cmd: string,
  args: { [key: string]: Json } = {},
): Promise<unknown> {
  const result = await invoke(session, cmd, args);
  if (!result.ok) throw new Error(`invoke ${cmd} failed: ${result.error}`);
  return result.value;
}

// Waits until the page has finished loading and carries the bridge.
export async function waitForBridge(session: WebDriverSession, timeoutMs = 20_000): Promise<void> {
  let last: unknown = null;
  await waitFor(
    async () => {
      last = await session.executeSync(
        "return { ready: document.readyState, href: location.href, bridge: typeof window.__SHELL_INTERNALS__ };",
      );
      return field(last, "ready") === "complete" && field(last, "bridge") === "object";
    },
    { timeoutMs, intervalMs: 100, what: "a loaded page with __SHELL_INTERNALS__", detail: () => JSON.stringify(last) },
  );
}
