// The hand-over from a picture in the conversation to the gallery window,
// with the fake shell: the window it asks for, the media in gallery_data
// (every URL absolute, the gallery page resolves nothing itself), and one
// gallery window per view: a second click closes the first window.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { FakeCall } from "./harness/fakeShell";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const STORAGE = "http://storage.screens.test";
const PICTURE =
  '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="#3366cc"/></svg>';

let screen: OpenScreen;
let page: Page;

interface HandOff {
  items: {
    attachment: { id: string; original_url: string; thumbnail_url: string };
    messageId: string;
    senderName: string;
  }[];
  index: number;
}

beforeAll(async () => {
  screen = await openScreen(browser(), "gallery", {
    shell: {
      answers: {
        "plugin:webview|create_webview_window": { value: null },
        "plugin:webview|get_all_webviews": { value: [{ label: "main" }] },
        "plugin:window|close": { value: null },
      },
    },
  });
  page = screen.page;
  // The pictures load: a failed one shows its retry mark, which keeps the click for itself.
  await screen.context.route(`${STORAGE}/**`, (route) =>
    route.fulfill({ contentType: "image/svg+xml", body: PICTURE }),
  );
  await page.reload();
  await page.waitForFunction(
    () =>
      document.querySelectorAll(".attachment-image-link img").length === 3 &&
      document.querySelector(".loading-image-overlay") === null,
  );
});
afterAll(() => screen.close());

const handOff = async () =>
  JSON.parse((await page.evaluate(() => localStorage.getItem("gallery_data"))) ?? "null") as HandOff | null;
const windowCalls = async (): Promise<FakeCall[]> =>
  (await screen.shell!.calls()).filter((call) => /^plugin:(webview|window)\|/.test(call.cmd));

async function createdWindows(count: number): Promise<{ label: string; [key: string]: unknown }[]> {
  await page.waitForFunction(
    (n) =>
      (window.__fakeShell?.calls ?? []).filter((c) => c.cmd === "plugin:webview|create_webview_window").length >= n,
    count,
  );
  return (await windowCalls())
    .filter((call) => call.cmd === "plugin:webview|create_webview_window")
    .map((call) => (call.args as { options: { label: string } }).options);
}

describe("opening the gallery from a picture", () => {
  let first: string;

  it("asks for a maximised, frameless, transparent gallery window at the clicked picture", async () => {
    await page.click("#msg-m2 .attachment-image-link");
    const [options] = await createdWindows(1);
    expect(options).toMatchObject({
      url: "index.html#gallery",
      title: "Halvoren - Media",
      maximized: true,
      focus: true,
      decorations: false,
      transparent: true,
      visible: true,
    });
    first = options.label;
    expect(first).toMatch(/^gallery-\d+$/);
    expect(await page.evaluate(() => window.__gallery?.calls)).toEqual([
      { offset: 0, limit: 100 },
      { offset: 100, limit: 100 },
      { offset: 200, limit: 100 },
    ]);
  });

  it("hands over all of the channel's media with absolute URLs, starting at the clicked one", async () => {
    const record = await handOff();
    expect(record?.items).toHaveLength(250);
    // Newest first: message 2 is the one before last.
    expect(record?.index).toBe(248);
    expect(record?.items[248]).toMatchObject({
      messageId: "m2",
      senderName: "Bob",
      attachment: { id: "a2", original_url: `${STORAGE}/chat/c1/p2.jpg`, thumbnail_url: `${STORAGE}/chat/c1/p2_t.jpg` },
    });
    const urls = record?.items.flatMap((item) => [item.attachment.original_url, item.attachment.thumbnail_url]) ?? [];
    expect(urls.every((url) => url.startsWith(`${STORAGE}/`))).toBe(true);
  });

  it("closes the window it opened before when another picture is clicked", async () => {
    await screen.shell!.answer("plugin:webview|get_all_webviews", { value: [{ label: "main" }, { label: first }] });
    await page.click("#msg-m3 .attachment-image-link");
    const created = await createdWindows(2);
    const second = created[1].label;
    expect(second).not.toBe(first);
    const calls = await windowCalls();
    const closed = calls.findIndex((call) => call.cmd === "plugin:window|close");
    expect(calls[closed]?.args).toEqual({ label: first });
    // Closed before the new one is asked for.
    expect(closed).toBeLessThan(calls.findLastIndex((call) => call.cmd === "plugin:webview|create_webview_window"));
    expect((await handOff())?.index).toBe(247);
  });

  it("removes the hand-over when the window goes, but not for a window it no longer remembers", async () => {
    await screen.shell!.emit("shell://destroyed", { label: first });
    expect(await handOff()).not.toBeNull();
    const created = await createdWindows(2);
    await screen.shell!.emit("shell://destroyed", { label: created[1].label });
    await page.waitForFunction(() => localStorage.getItem("gallery_data") === null);
  });
});
