// @vitest-environment happy-dom
// The opener's bookkeeping with a fake shell: the window it asks for, one
// window per opener (a quick second opening closes the first), the hand-off
// living as long as the remembered window, and the browser-window fallback.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Attachment } from "../server/records";
import { FakeShell } from "../shell/testing/fakeShell";
import { createGalleryOpener, GALLERY_DATA_KEY, openGalleryWindow, type GalleryItem } from "./openGalleryWindow";

const CREATE = "plugin:webview|create_webview_window";
const LIST = "plugin:webview|get_all_webviews";
const CLOSE = "plugin:window|close";

function item(n: number): GalleryItem {
  const attachment: Attachment = {
    id: `a${n}`,
    type: "image",
    mime_type: "image/jpeg",
    original_url: `http://storage.test/chat/c1/p${n}.jpg`,
    thumbnail_url: "",
    filename: `p${n}.jpg`,
    size: 1,
  };
  return { attachment, messageId: `m${n}`, senderName: "Bob", time: "" };
}
const three = [item(1), item(2), item(3)];

let shell: FakeShell;
/** Labels of the windows the fake shell holds open. */
let open: string[];

function install(createAnswer: (label: string) => unknown = () => null): void {
  shell = new FakeShell();
  open = ["main"];
  shell.handle(CREATE, (args) => {
    const label = (args.options as { label: string }).label;
    const answer = createAnswer(label);
    open.push(label);
    return answer;
  });
  shell.handle(LIST, () => open.map((label) => ({ label })));
  shell.handle(CLOSE, (args) => {
    open = open.filter((label) => label !== args.label);
    shell.emit("shell://destroyed", { label: args.label });
    return null;
  });
  window.__SHELL_INTERNALS__ = shell;
}

const handOff = () => JSON.parse(localStorage.getItem(GALLERY_DATA_KEY) ?? "null") as { index: number } | null;
const created = () => shell.callsOf(CREATE).map((call) => call.args.options as { label: string; url: string });
const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

beforeEach(() => {
  localStorage.clear();
  install();
});
afterEach(() => {
  Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
  vi.restoreAllMocks();
});

describe("opening the gallery window", () => {
  it("asks for a maximised, focused, frameless, transparent window on the gallery page", async () => {
    await openGalleryWindow(three, 1, "Halvoren - Media");
    expect(created()).toEqual([
      {
        label: expect.stringMatching(/^gallery-\d+$/) as string,
        url: "index.html#gallery",
        title: "Halvoren - Media",
        maximized: true,
        focus: true,
        decorations: false,
        transparent: true,
        visible: true,
      },
    ]);
    expect(handOff()).toMatchObject({
      index: 1,
      items: [{ messageId: "m1" }, { messageId: "m2" }, { messageId: "m3" }],
    });
  });

  it.each([
    { index: 7, expected: 2 },
    { index: -3, expected: 0 },
    { index: Number.NaN, expected: 0 },
  ])("opens at $expected for the index $index", async ({ index, expected }) => {
    await openGalleryWindow(three, index, "t");
    expect(handOff()?.index).toBe(expected);
  });

  it("does nothing for an empty list", async () => {
    await openGalleryWindow([], 0, "t");
    expect(shell.calls).toEqual([]);
    expect(handOff()).toBeNull();
  });

  it("closes the window it opened before, even when the openings come at once, and keeps the newer hand-off", async () => {
    let now = 1000;
    const opener = createGalleryOpener(() => now++);
    await Promise.all([opener.open({ items: three, index: 0 }, "t"), opener.open({ items: three, index: 2 }, "t")]);
    await settle();
    expect(created().map((options) => options.label)).toEqual(["gallery-1000", "gallery-1001"]);
    expect(shell.callsOf(CLOSE).map((call) => call.args)).toEqual([{ label: "gallery-1000" }]);
    expect(open).toEqual(["main", "gallery-1001"]);
    // The first window's end leaves the second's hand-off alone.
    expect(handOff()?.index).toBe(2);
  });

  it("removes the hand-off when its window goes, and forgets the window", async () => {
    const opener = createGalleryOpener(() => 5);
    await opener.open({ items: three, index: 0 }, "t");
    await settle();
    shell.emit("shell://destroyed", { label: "gallery-5" });
    expect(handOff()).toBeNull();
    open = ["main"];
    await opener.open({ items: three, index: 1 }, "t");
    expect(shell.callsOf(CLOSE)).toEqual([]);
  });

  it("forgets a window whose creation failed, so the next opening closes nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    // The shell's rejections are plain texts.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    install(() => Promise.reject("no display"));
    let now = 1;
    const opener = createGalleryOpener(() => now++);
    await opener.open({ items: three, index: 0 }, "t");
    await settle();
    expect(error).toHaveBeenCalledWith("[Gallery] WebviewWindow creation error:", "no display");
    await opener.open({ items: three, index: 0 }, "t");
    expect(shell.callsOf(CLOSE)).toEqual([]);
  });

  it("goes on to the new window when the old one cannot be closed", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let now = 1;
    const opener = createGalleryOpener(() => now++);
    await opener.open({ items: three, index: 0 }, "t");
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    shell.handle(CLOSE, () => Promise.reject("refused"));
    await opener.open({ items: three, index: 2 }, "t");
    expect(error).toHaveBeenCalledWith("[Gallery] failed to close previous window:", "refused");
    expect(created()).toHaveLength(2);
    expect(handOff()?.index).toBe(2);
  });

  it("opens the gallery page as a browser window outside the shell, with the same hand-off", async () => {
    Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
    vi.spyOn(console, "error").mockImplementation(() => {});
    const opened = vi.spyOn(window, "open").mockImplementation(() => null);
    await createGalleryOpener().open({ items: three, index: 1 }, "t");
    expect(opened).toHaveBeenCalledWith("index.html#gallery", "_blank");
    expect(handOff()?.index).toBe(1);
  });
});
