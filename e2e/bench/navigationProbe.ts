// The page half of the navigation benchmark: a script installed in the
// program's page that clicks a sidebar tab and notes when the frame showing
// its rows has been painted, and a frame recorder for the time a query is
// typed. "Painted" = the frame's requestAnimationFrame callbacks saw the
// rows, and a message posted from there has arrived, so that frame's style,
// layout and paint have run too. Times are wall-clock milliseconds
// (performance.timeOrigin + performance.now()). Results land in
// window.__navBench.results under a token, read by polling, so that every
// driver script stays short.
import type { WebDriverSession } from "../harness/webdriver.js";
import { waitFor } from "../harness/wait.js";

export const PROBE_SCRIPT = `
if (window.__navBench !== undefined) return true;
const now = () => performance.timeOrigin + performance.now();
const bench = {
  results: {},
  recorders: {},
  // Clicks the tab's button; notes when rows matching rowsSelector are
  // painted and, over the next windowMs, the longest frame and when a
  // loading text shown meanwhile went away.
  clickTab(tabId, rowsSelector, windowMs, token) {
    const button = document.querySelector('.sidebar-tabs .sidebar-tab[data-tab="' + tabId + '"]');
    if (button === null) return false;
    bench.results[token] = null;
    const loadingShown = () => document.querySelector(".sidebar-content .loading-text") !== null;
    const start = now();
    button.click();
    const handled = now();
    let previous = start;
    let longestFrame = 0;
    let painted = null;
    let sawLoading = false;
    let loadingGone = null;
    const look = () => {
      const at = now();
      longestFrame = Math.max(longestFrame, at - previous);
      previous = at;
      if (loadingShown()) sawLoading = true;
      else if (sawLoading && loadingGone === null) loadingGone = at;
      if (painted === null && document.querySelector(rowsSelector) !== null) {
        painted = -1;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { painted = now(); };
        channel.port2.postMessage(0);
      }
      if (at - start < windowMs || painted === -1) requestAnimationFrame(look);
      else bench.results[token] = {
        start, handled, painted: painted === -1 ? null : painted, longestFrame, sawLoading, loadingGone,
        stillLoading: loadingShown(),
      };
    };
    requestAnimationFrame(look);
    return true;
  },
  // Puts the caret into the tab's search box; false when the tab has none.
  focusSearch() {
    const input = document.querySelector(".sidebar-content .sidebar-search input");
    if (input === null) return false;
    input.focus();
    return document.activeElement === input;
  },
  searchText() {
    return document.querySelector(".sidebar-content .sidebar-search input")?.value ?? null;
  },
  // Notes the time of every frame until stopFrames.
  startFrames(token) {
    const recorder = { frames: [], running: true };
    bench.recorders[token] = recorder;
    const look = () => {
      if (!recorder.running) return;
      recorder.frames.push(now());
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
    return true;
  },
  stopFrames(token) {
    const recorder = bench.recorders[token];
    if (recorder === undefined) return null;
    recorder.running = false;
    delete bench.recorders[token];
    return recorder.frames;
  },
};
// Makes the engine's collector run once and stops right after it: small
// batches of objects are allocated and dropped, one batch per task, until a
// weak reference to an object dropped at the start has been cleared (the
// engine keeps a weak reference's target until the task that made it
// ends, and every collection here is a whole-heap one). Allocating a fixed
// amount instead would leave up to a collection's worth of the benchmark's
// own garbage behind, more the larger the page's heap.
bench.collectGarbage = (token) => {
  bench.results[token] = null;
  const started = now();
  const watched = new WeakRef({});
  let batches = 0;
  const step = () => {
    if (watched.deref() === undefined) {
      bench.results[token] = { batches, ms: now() - started };
      return;
    }
    let batch = [];
    for (let i = 0; i < 10000; i++) batch.push({ i, text: "x" + i });
    batch = null;
    batches += 1;
    setTimeout(step, 0);
  };
  setTimeout(step, 0);
  return true;
};
window.__navBench = bench;
return true;`;

export interface TabPainted {
  start: number;
  handled: number;
  /** null: no row was painted within the window. */
  painted: number | null;
  longestFrame: number;
  sawLoading: boolean;
  /** When a loading text shown after the click went away, if it did within the window. */
  loadingGone: number | null;
  stillLoading: boolean;
}

let tokens = 0;

export class NavigationProbe {
  constructor(private readonly driven: WebDriverSession) {}

  async install(): Promise<void> {
    await this.driven.executeSync(PROBE_SCRIPT);
  }

  private async result<T>(token: string, what: string, timeoutMs = 60_000): Promise<T> {
    return waitFor(
      async () => (await this.driven.executeSync("return window.__navBench.results[arguments[0]];", [token])) as T,
      { timeoutMs, intervalMs: 25, what },
    );
  }

  /** Clicks the tab and waits for the window after the click to end. */
  async clickTab(tabId: string, rowsSelector: string, windowMs: number): Promise<TabPainted> {
    const token = `tab-${++tokens}`;
    const armed = await this.driven.executeSync(
      "return window.__navBench.clickTab(arguments[0], arguments[1], arguments[2], arguments[3]);",
      [tabId, rowsSelector, windowMs, token],
    );
    if (armed !== true) throw new Error(`no tab button "${tabId}" in the sidebar`);
    return this.result<TabPainted>(token, `the ${tabId} tab's rows painted`, windowMs + 60_000);
  }

  async focusSearch(): Promise<boolean> {
    return (await this.driven.executeSync("return window.__navBench.focusSearch();")) === true;
  }

  async searchText(): Promise<string | null> {
    return (await this.driven.executeSync("return window.__navBench.searchText();")) as string | null;
  }

  /** Waits for one collection of the page's script heap (see collectGarbage in the page script). */
  async collectGarbage(): Promise<{ batches: number; ms: number }> {
    const token = `collect-${++tokens}`;
    await this.driven.executeSync("return window.__navBench.collectGarbage(arguments[0]);", [token]);
    return this.result<{ batches: number; ms: number }>(token, "a collection of the page's script heap");
  }

  async startFrames(): Promise<string> {
    const token = `frames-${++tokens}`;
    await this.driven.executeSync("return window.__navBench.startFrames(arguments[0]);", [token]);
    return token;
  }

  async stopFrames(token: string): Promise<number[]> {
    const frames = await this.driven.executeSync("return window.__navBench.stopFrames(arguments[0]);", [token]);
    if (!Array.isArray(frames)) throw new Error("the frame recorder was not running");
    return frames.map(Number);
  }
}
