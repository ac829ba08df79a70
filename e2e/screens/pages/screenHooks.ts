// What a test page shows the test: a record per screen, filled by the
// screen and read with page.evaluate(() => window.__screen).

export interface ScreenHooks {
  /** Events in order ("closed:confirm", "refresh", ...). */
  log: string[];
  /** Free-form results a screen leaves for its test. */
  results: Record<string, unknown>;
}

declare global {
  interface Window {
    __screen: ScreenHooks;
  }
}

export function screenHooks(): ScreenHooks {
  window.__screen ??= { log: [], results: {} };
  return window.__screen;
}

export function logEvent(event: string): void {
  screenHooks().log.push(event);
}
