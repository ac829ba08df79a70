// The page half of the conversation view benchmark: a script installed in
// the program's page that starts a change and notes when the frame showing
// its outcome has been painted. "Painted" = the frame's requestAnimationFrame
// callbacks saw the outcome, and a message posted from there has arrived,
// so the frame's style, layout and paint have run too. Times are wall-clock
// milliseconds (performance.timeOrigin + performance.now()), comparable with
// the benchmark process's own. Results land in window.__convBench.results
// under a token, read by polling (scripts stay short for the driver).
import type { Json } from "../harness/json.js";
import type { WebDriverSession } from "../harness/webdriver.js";
import { waitFor } from "../harness/wait.js";

export const PROBE_SCRIPT = `
if (window.__convBench !== undefined) return true;
const now = () => performance.timeOrigin + performance.now();
const scroller = () => document.querySelector(".chat-messages:not(.bench-static)");
// Calls done({ painted, longestFrame }) after the first frame in which check() holds.
const paintedWhen = (check, start, done, limitMs) => {
  let previous = start;
  let longest = 0;
  const look = () => {
    const at = now();
    longest = Math.max(longest, at - previous);
    previous = at;
    if (check()) {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done({ painted: now(), longestFrame: longest });
      channel.port2.postMessage(0);
    } else if (at - start > limitMs) done({ painted: null, longestFrame: longest });
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
};
const bench = {
  results: {},
  now,
  // Clicks the element and waits for any of the rows to be painted.
  click(selector, rowIds, token) {
    const target = document.querySelector(selector);
    if (target === null) return false;
    bench.results[token] = null;
    const shown = () => rowIds.some((id) => document.getElementById("msg-" + id) !== null);
    // The end of the task that put the first rows in (render, commit and the layout effects).
    let committed = null;
    const observer = new MutationObserver(() => {
      if (committed === null && shown()) committed = now();
    });
    observer.observe(document.body, { childList: true, subtree: true });
    const start = now();
    target.click();
    const handled = now();
    paintedWhen(shown, start, (out) => {
      observer.disconnect();
      bench.results[token] = { start, handled, committed, ...out };
    }, 60000);
    return true;
  },
  // The same rows as plain markup: a click whose handler puts them in at once.
  staticClick(rowsHtml, token) {
    const body = document.querySelector(".chat-body");
    if (body === null) return false;
    const rect = body.getBoundingClientRect();
    const button = document.createElement("button");
    button.type = "button";
    button.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0";
    button.addEventListener("click", () => {
      const layer = document.createElement("div");
      layer.className = "chat-messages bench-static";
      layer.style.cssText = "position:fixed;z-index:10000;overflow:auto;background:Canvas;" +
        "left:" + rect.left + "px;top:" + rect.top + "px;width:" + rect.width + "px;height:" + rect.height + "px";
      layer.innerHTML = rowsHtml;
      document.body.appendChild(layer);
      layer.scrollTop = layer.scrollHeight;
    });
    document.body.appendChild(button);
    bench.results[token] = null;
    const start = now();
    button.click();
    button.remove();
    paintedWhen(() => true, start, (out) => { bench.results[token] = { start, ...out }; }, 60000);
    return true;
  },
  // The cache read of a channel's first page on its own, through the same bridge command.
  cacheRead(channelId, token) {
    bench.results[token] = null;
    const shell = window.__SHELL_INTERNALS__;
    const start = now();
    shell.invoke("plugin:sql|load", { db: "sqlite:halvoren.db" })
      .then((db) => shell.invoke("plugin:sql|select", {
        db,
        query: "SELECT * FROM cached_messages WHERE channel_id = $1 ORDER BY created_at DESC LIMIT $2",
        values: [channelId, 50],
      }))
      .then(
        (rows) => { bench.results[token] = { ms: now() - start, rows: Array.isArray(rows) ? rows.length : -1 }; },
        (error) => { bench.results[token] = { ms: now() - start, rows: -1, error: String(error) }; },
      );
    return true;
  },
  clearStatic() {
    for (const layer of document.querySelectorAll(".bench-static")) layer.remove();
  },
  // Up to 50 of the shown rows, copied as markup without ids or inline positions.
  rowMarkup(count) {
    const list = scroller();
    if (list === null) return null;
    const rows = [...list.querySelectorAll(".message-row")].map((row) => {
      // The whole row as the list draws it (date separator included), without the list's positioning wrapper.
      const whole = row.closest(".virtual-list-row")?.firstElementChild ?? row;
      const copy = whole.cloneNode(true);
      for (const element of [copy, ...copy.querySelectorAll("[id]")]) element.removeAttribute("id");
      copy.removeAttribute("style");
      return copy.outerHTML;
    });
    if (rows.length === 0) return null;
    const out = [];
    for (let i = 0; i < count; i++) out.push(rows[i % rows.length]);
    return { html: out.join(""), distinct: rows.length };
  },
  // Arms a watch for a row holding the text; the change itself comes from outside.
  watchText(marker, token) {
    const list = scroller();
    if (list === null) return false;
    bench.results[token] = null;
    let seen = false;
    const holds = (node) => (node.textContent ?? "").includes(marker);
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === "characterData" && holds(record.target)) seen = true;
        for (const node of record.addedNodes) if (holds(node)) seen = true;
      }
    });
    observer.observe(list, { childList: true, subtree: true, characterData: true });
    paintedWhen(() => seen, now(), (out) => {
      observer.disconnect();
      bench.results[token] = out;
    }, 60000);
    return true;
  },
  // Scrolls the list by delta px (a wheel event first, as a user's scroll
  // brings) and waits until two frames in a row show no change in the list:
  // painted = the end of the last frame that showed one.
  scrollStep(delta, token) {
    const list = scroller();
    if (list === null) return false;
    bench.results[token] = null;
    let mutations = 0;
    const observer = new MutationObserver((records) => { mutations += records.length; });
    observer.observe(list, { childList: true, subtree: true, attributes: true, characterData: true });
    let scrolled = false;
    list.addEventListener("scroll", () => { scrolled = true; }, { once: true });
    list.dispatchEvent(new WheelEvent("wheel", { deltaY: delta, deltaMode: 0, bubbles: true, cancelable: true }));
    const start = now();
    const before = list.scrollTop;
    list.scrollTop = before + delta;
    let previous = start;
    let longest = 0;
    let seen = 0;
    let quiet = 0;
    let frames = 0;
    let painted = null;
    const frame = () => {
      const at = now();
      longest = Math.max(longest, at - previous);
      previous = at;
      frames += 1;
      const changed = mutations !== seen;
      seen = mutations;
      if (scrolled && !changed && painted !== null) quiet += 1;
      else if (scrolled) {
        quiet = 0;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { painted = now(); };
        channel.port2.postMessage(0);
      }
      if (quiet >= 2 || frames >= 90) {
        observer.disconnect();
        bench.results[token] = {
          start, painted, longestFrame: longest, moved: list.scrollTop - before, mutations, settled: quiet >= 2,
        };
        return;
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    return true;
  },
  listState() {
    const list = scroller();
    if (list === null) return null;
    const rows = [...list.querySelectorAll(".message-row")];
    let first = rows[0] ?? null;
    let last = rows.at(-1) ?? null;
    // A windowed list need not keep the DOM order; a short one is sorted by position.
    if (rows.length <= 400 && rows.length > 0) {
      const sorted = rows.map((row) => ({ row, top: row.getBoundingClientRect().top })).sort((a, b) => a.top - b.top);
      first = sorted[0].row;
      last = sorted.at(-1).row;
    }
    return {
      top: list.scrollTop,
      height: list.scrollHeight,
      client: list.clientHeight,
      rows: rows.length,
      first: first?.id ?? null,
      last: last?.id ?? null,
      start: list.querySelector(".messages-start") !== null,
      nodes: document.getElementsByTagName("*").length,
    };
  },
};
window.__convBench = bench;
return true;`;

export interface Painted {
  start?: number;
  painted: number | null;
  longestFrame: number;
}

export interface ClickPainted extends Painted {
  /** When the click's handlers had returned. */
  handled: number;
  /** When the task that put the first rows into the page had ended. */
  committed: number | null;
}

export interface ScrollPainted extends Painted {
  moved: number;
  mutations: number;
  settled: boolean;
}

export interface ListState {
  top: number;
  height: number;
  client: number;
  /** `.message-row` elements in the list (all of them, when the list is not windowed). */
  rows: number;
  /** Ids ("msg-…") of the topmost and bottommost rows in the DOM. */
  first: string | null;
  last: string | null;
  /** The "beginning of the conversation" marker is shown. */
  start: boolean;
  /** Elements in the whole document. */
  nodes: number;
}

export class ConversationProbe {
  private next = 0;

  constructor(private readonly driven: WebDriverSession) {}

  async install(): Promise<void> {
    await this.driven.executeSync(PROBE_SCRIPT);
  }

  private async call(method: string, args: Json[]): Promise<unknown> {
    return this.driven.executeSync(`return window.__convBench.${method}(...arguments);`, args);
  }

  private token(): string {
    this.next += 1;
    return `t${this.next}`;
  }

  /** Waits for the result under `token`; the page's own timeouts bound it. */
  async result<T>(token: string, what: string): Promise<T> {
    return waitFor(
      async () =>
        (await this.driven.executeSync(`return window.__convBench.results[arguments[0]] ?? null;`, [
          token,
        ])) as T | null,
      { timeoutMs: 90_000, intervalMs: 15, what },
    );
  }

  async click(selector: string, rowIds: string[]): Promise<ClickPainted> {
    const token = this.token();
    if ((await this.call("click", [selector, rowIds, token])) !== true)
      throw new Error(`nothing to click at ${selector}`);
    return this.result<ClickPainted>(token, `rows painted after clicking ${selector}`);
  }

  /** The cache page's read alone, through the page's bridge: its time and the rows it found. */
  async cacheRead(channelId: string): Promise<{ ms: number; rows: number; error?: string }> {
    const token = this.token();
    await this.call("cacheRead", [channelId, token]);
    return this.result(token, "the cache read");
  }

  async staticClick(rowsHtml: string): Promise<Painted> {
    const token = this.token();
    if ((await this.call("staticClick", [rowsHtml, token])) !== true)
      throw new Error("no chat body for the static rows");
    const out = await this.result<Painted>(token, "the static rows painted");
    await this.call("clearStatic", []);
    return out;
  }

  async rowMarkup(count: number): Promise<{ html: string; distinct: number } | null> {
    return (await this.call("rowMarkup", [count])) as { html: string; distinct: number } | null;
  }

  /** Arms the watch; answers a function that waits for its result. */
  async watchText(marker: string): Promise<() => Promise<Painted>> {
    const token = this.token();
    if ((await this.call("watchText", [marker, token])) !== true) throw new Error("no message list to watch");
    return () => this.result<Painted>(token, `the row "${marker}" painted`);
  }

  async scrollStep(delta: number): Promise<ScrollPainted> {
    const token = this.token();
    if ((await this.call("scrollStep", [delta, token])) !== true) throw new Error("no message list to scroll");
    return this.result<ScrollPainted>(token, "a scroll step painted");
  }

  async listState(): Promise<ListState | null> {
    return (await this.call("listState", [])) as ListState | null;
  }

  async setScrollTop(value: number): Promise<void> {
    await this.driven.executeSync(
      `const list = document.querySelector(".chat-messages:not(.bench-static)");
       if (list !== null) list.scrollTop = arguments[0];`,
      [value],
    );
  }

  /** Scrolls to the very top with an upward wheel first, as a user reaching for older messages does. */
  async reachTop(): Promise<void> {
    await this.driven.executeSync(
      `const list = document.querySelector(".chat-messages:not(.bench-static)");
       if (list === null) return;
       list.dispatchEvent(new WheelEvent("wheel", { deltaY: -120, bubbles: true, cancelable: true }));
       list.scrollTop = 0;
       list.dispatchEvent(new WheelEvent("wheel", { deltaY: -120, bubbles: true, cancelable: true }));`,
    );
  }
}
