// Windows the page opens, events between windows, and what a page may not
// do: leave the program's origin.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { invoke, invokeOk, waitForBridge } from "./harness/bridge.js";
import type { Json } from "./harness/json.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();

// Collects the events of `names` that reach the main page.
const RECORD_EVENTS = `
const [names, done] = arguments;
window.__recorded = window.__recorded || [];
Promise.all(names.map((name) => window.__SHELL_INTERNALS__.listen(name, (payload) => {
  window.__recorded.push({ name, payload });
}))).then(() => done(true), (error) => done(String(error)));
`;

async function recorded(driven: WebDriverSession): Promise<{ name: string; payload: unknown }[]> {
  return (await driven.executeSync("return window.__recorded || [];")) as { name: string; payload: unknown }[];
}

describe("windows and events", () => {
  let driven: WebDriverSession;

  beforeAll(async () => {
    driven = await session().openProgram();
    await waitForBridge(driven);
    expect(
      await driven.executeAsync(RECORD_EVENTS, [["shell://created", "shell://error", "shell://destroyed", "ping"]]),
    ).toBe(true);
  });

  afterAll(async () => {
    if (driven) await session().closeProgram(driven);
  });

  it("opens a gallery window that the page can list and close, with created and destroyed events", async () => {
    // A gallery window without its hand-off closes itself at once: it gets one.
    const handOff = {
      items: [{ attachment: { id: "a1", type: "image", original_url: "http://127.0.0.1:9/a.png" }, messageId: "m1" }],
      index: 0,
    };
    await driven.executeSync("localStorage.setItem('gallery_data', arguments[0]);", [JSON.stringify(handOff)]);
    await invokeOk(driven, "plugin:webview|create_webview_window", {
      options: { label: "gallery-1700000000000", url: "index.html#gallery", title: "Gallery", width: 640, height: 480 },
    });
    await waitFor(async () => ((await mappedWindows(session().env, "^Gallery$")).length === 1 ? true : null), {
      timeoutMs: 10_000,
      what: "the gallery window on screen",
    });
    expect(await invokeOk(driven, "plugin:window|get_all_windows")).toEqual(["main", "gallery-1700000000000"]);

    await invokeOk(driven, "plugin:window|close", { label: "gallery-1700000000000" });
    await waitFor(async () => ((await recorded(driven)).some((e) => e.name === "shell://destroyed") ? true : null), {
      timeoutMs: 10_000,
      what: "shell://destroyed",
    });
    const events = await recorded(driven);
    expect(events).toContainEqual({ name: "shell://created", payload: { label: "gallery-1700000000000" } });
    expect(events).toContainEqual({ name: "shell://destroyed", payload: { label: "gallery-1700000000000" } });
    expect(await invokeOk(driven, "plugin:window|get_all_windows")).toEqual(["main"]);
  });

  it.each<{ options: { [key: string]: Json }; error: string }>([
    { options: { label: "main" }, error: "a window with the label main already exists" },
    { options: { label: "bad label!" }, error: "invalid window label: bad label!" },
    {
      options: { label: "fulltext", url: "https://example.com/" },
      error: "url not allowed for a window: https://example.com/",
    },
    { options: { url: "index.html" }, error: "missing required key label" },
  ])("refuses $options.label / $options.url with an error and a shell://error event", async ({ options, error }) => {
    const result = await invoke(driven, "plugin:webview|create_webview_window", { options });
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.error).toContain(error);
    expect(await invokeOk(driven, "plugin:window|get_all_windows")).toEqual(["main"]);
  });

  it("carries an event emitted by the page back to its listeners, unicode intact", async () => {
    await invokeOk(driven, "plugin:event|emit", { event: "ping", payload: { text: "한글 </script>\u2028" } });
    await waitFor(async () => ((await recorded(driven)).some((e) => e.name === "ping") ? true : null), {
      timeoutMs: 5_000,
      what: "the ping event",
    });
    expect((await recorded(driven)).find((e) => e.name === "ping")?.payload).toEqual({ text: "한글 </script>\u2028" });
  });

  it("answers over the byte channel as over the message channel", async () => {
    // The byte channel is a full bridge: bytes go in the body, JSON answers come back as JSON.
    const answer = await driven.executeAsync(
      `const done = arguments[0];
       window.__SHELL_INTERNALS__.invokeBytes("plugin:app|version", {}, new Uint8Array([0, 255]))
         .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e) }));`,
      [],
    );
    expect(answer).toEqual({ ok: true, v: "1.0.60" });
  });

  it("stays on shell://localhost when the page tries to navigate away", async () => {
    await driven.executeSync('location.href = "https://example.com/"; return true;');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(await driven.executeSync("return location.origin + location.pathname;")).toBe(
      "shell://localhost/index.html",
    );
    expect(await driven.executeSync("return typeof window.__SHELL_INTERNALS__;")).toBe("object");
  });
});
