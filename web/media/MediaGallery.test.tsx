// @vitest-environment happy-dom
// The viewer in the page's document: what it shows for one and for several
// items, the keys (Escape, the arrows and the 10 s seek of a playing
// video), a press that ends on the backdrop, rotation and the saved state
// belonging to one item, and the controls' timer.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { FakeShell } from "../shell/testing/fakeShell";
import { cleanup, click, one, pressKey, render } from "../widgets/testing/render";
import { MediaGallery } from "./MediaGallery";
import type { GalleryItem } from "./openGalleryWindow";

const BASE = "http://storage.test";

function item(n: number, fields: Partial<Attachment> = {}): GalleryItem {
  return {
    attachment: {
      id: `a${n}`,
      type: "image",
      mime_type: "image/jpeg",
      original_url: `${BASE}/chat/c1/p${n}.jpg`,
      thumbnail_url: "",
      filename: `p${n}.jpg`,
      size: 1,
      ...fields,
    },
    messageId: `m${n}`,
    senderName: "Bob",
    time: "Jan 1, 09:00",
  };
}
const video = (n: number) =>
  item(n, { type: "video", mime_type: "video/mp4", original_url: `${BASE}/chat/c1/v${n}.mp4` });

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize(BASE);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
});

function mount(items: GalleryItem[], initialIndex = 0) {
  const onClose = vi.fn();
  const { container } = render(<MediaGallery items={items} initialIndex={initialIndex} onClose={onClose} />);
  return { container, onClose };
}

const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
const counter = () => text(".media-gallery-counter");

/** Marks the photo of the slide `at` as loaded, as its load event does. */
function loadPhoto(at: number): void {
  const image = document.querySelectorAll<HTMLImageElement>(".swiper-slide")[at]?.querySelector("img");
  if (!image) throw new Error(`no photo in slide ${at}`);
  act(() => {
    image.dispatchEvent(new Event("load"));
  });
}

/** Makes the slide's video report itself playing (or paused) at `time` of `duration`. */
function fakeVideo(at: number, state: { paused: boolean; time: number; duration: number }) {
  const element = document.querySelectorAll(".swiper-slide")[at]?.querySelector("video");
  if (!element) throw new Error(`no video in slide ${at}`);
  let time = state.time;
  Object.defineProperties(element, {
    paused: { get: () => state.paused, configurable: true },
    ended: { get: () => false, configurable: true },
    duration: { get: () => state.duration, configurable: true },
    currentTime: { get: () => time, set: (value: number) => (time = value), configurable: true },
    pause: { value: () => (state.paused = true), configurable: true },
  });
  return { time: () => time };
}

describe("what the viewer shows", () => {
  it.each([
    { name: "one item", items: [item(1)], at: 0, counter: null, prev: false, next: false, thumbs: 0 },
    {
      name: "the middle of three",
      items: [item(1), item(2), item(3)],
      at: 1,
      counter: "2 / 3",
      prev: true,
      next: true,
      thumbs: 3,
    },
    {
      name: "the last of three",
      items: [item(1), item(2), item(3)],
      at: 2,
      counter: "3 / 3",
      prev: true,
      next: false,
      thumbs: 3,
    },
  ])("for $name: counter, arrows and strip", ({ items, at, name, ...expected }) => {
    void name;
    mount(items, at);
    expect({
      counter: counter(),
      prev: document.querySelector(".media-gallery-nav.prev") !== null,
      next: document.querySelector(".media-gallery-nav.next") !== null,
      thumbs: document.querySelectorAll(".media-gallery-thumb").length,
    }).toEqual(expected);
    expect(text(".media-gallery-sender")).toBe("Bob");
    if (expected.thumbs > 0)
      expect(document.querySelectorAll(".media-gallery-thumb")[at]?.classList).toContain("active");
  });

  it("keeps the photo's actions off until it has loaded", () => {
    mount([item(1)]);
    const rotate = one<HTMLButtonElement>('.media-gallery-toolbar [aria-label="Rotate left"]');
    expect(rotate.disabled).toBe(true);
    loadPhoto(0);
    expect(rotate.disabled).toBe(false);
  });
});

describe("keys", () => {
  it("Escape closes the gallery; with the photo's menu open it closes the menu first", () => {
    const { onClose } = mount([item(1)]);
    act(() => {
      one(".media-gallery-image").dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    });
    expect(document.querySelector(".gallery-context-menu")).not.toBeNull();
    pressKey("Escape", document.body);
    expect(document.querySelector(".gallery-context-menu")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    pressKey("Escape", document.body);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("Arrow Right on a playing video jumps 10 s ahead and stays on it", () => {
    mount([video(1), item(2)]);
    const playing = fakeVideo(0, { paused: false, time: 12, duration: 60 });
    pressKey("ArrowRight", document.body);
    expect(playing.time()).toBe(22);
    pressKey("ArrowLeft", document.body);
    pressKey("ArrowLeft", document.body);
    expect(playing.time()).toBe(2);
    expect(counter()).toBe("1 / 2");
  });

  it("Arrow Right on a paused video goes to the next item, Arrow Left back", () => {
    mount([video(1), item(2)]);
    const paused = fakeVideo(0, { paused: true, time: 12, duration: 60 });
    pressKey("ArrowRight", document.body);
    expect(counter()).toBe("2 / 2");
    expect(paused.time()).toBe(12);
    pressKey("ArrowLeft", document.body);
    expect(counter()).toBe("1 / 2");
  });
});

describe("the backdrop", () => {
  const press = (target: Element, type: "mousedown" | "click") =>
    act(() => {
      target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true }));
    });

  it.each([
    {
      name: "a press and release on the backdrop closes",
      from: ".media-gallery-overlay",
      to: ".media-gallery-overlay",
      closes: true,
    },
    {
      name: "a press beside the photo closes",
      from: ".swiper-zoom-container",
      to: ".swiper-zoom-container",
      closes: true,
    },
    {
      name: "a press on the photo ending on the backdrop does not",
      from: ".media-gallery-image",
      to: ".media-gallery-overlay",
      closes: false,
    },
    { name: "a click on the strip does not", from: ".media-gallery-thumb", to: ".media-gallery-thumb", closes: false },
  ])("$name", ({ from, to, closes }) => {
    const { onClose } = mount([item(1), item(2)]);
    const first = (selector: string) => {
      const found = document.querySelector(selector);
      if (found === null) throw new Error(`no ${selector}`);
      return found;
    };
    press(first(from), "mousedown");
    press(first(to), "click");
    expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
  });
});

describe("rotation and saving belong to the item shown", () => {
  beforeEach(() => {
    vi.spyOn(console, "info").mockImplementation(() => {});
  });

  const rotationOf = (at: number) =>
    document.querySelectorAll<HTMLImageElement>(".swiper-slide")[at]?.querySelector("img")?.style.transform ?? "";

  it("a rotated photo loses its rotation when another item is shown", () => {
    mount([item(1), item(2)]);
    loadPhoto(0);
    click(one('[aria-label="Rotate right"]'));
    expect(rotationOf(0)).toBe("rotate(90deg)");
    pressKey("ArrowRight", document.body);
    pressKey("ArrowLeft", document.body);
    expect(rotationOf(0)).toBe("");
  });

  it('after a save the toolbar shows "Show in file manager" for that item only', async () => {
    const shell = new FakeShell("gallery-1");
    shell.handle("plugin:dialog|save", () => "/home/u/p1.jpg");
    shell.handle("plugin:fs|write_file", () => null);
    window.__SHELL_INTERNALS__ = shell;
    vi.spyOn(globalThis, "fetch").mockResolvedValue(new Response(new Uint8Array([1])));
    mount([item(1), item(2)]);
    loadPhoto(0);
    const toolbarText = () => text(".media-gallery-toolbar .labelled");
    expect(toolbarText()).toBe("Download");
    await act(async () => {
      one<HTMLButtonElement>(".media-gallery-toolbar .labelled").click();
      for (let i = 0; i < 10; i++) await Promise.resolve();
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(toolbarText()).toBe("Show in file manager");
    expect(shell.callsOf("plugin:dialog|save")[0]?.args).toMatchObject({ defaultPath: "p1.jpg", title: "Save image" });
    pressKey("ArrowRight", document.body);
    expect(toolbarText()).toBe("Download");
  });
});

describe("the controls", () => {
  it.each([
    { name: "a photo", items: [item(1)], headerHides: false },
    { name: "a video", items: [video(1)], headerHides: true },
  ])("over $name hide 2 s after opening and come back when the mouse moves", ({ items, headerHides }) => {
    vi.useFakeTimers();
    mount(items);
    const headerHidden = () => one(".media-gallery-header").classList.contains("hidden");
    expect(document.querySelector(".media-gallery-toolbar")).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(document.querySelector(".media-gallery-toolbar")).toBeNull();
    expect(headerHidden()).toBe(headerHides);
    act(() => {
      one(".media-gallery-content").dispatchEvent(new MouseEvent("mousemove", { bubbles: true }));
    });
    expect(document.querySelector(".media-gallery-toolbar")).not.toBeNull();
    expect(headerHidden()).toBe(false);
  });
});
