// @vitest-environment happy-dom
// The gallery window's own life: a missing or broken hand-off closes it at
// once and shows nothing; a good one is shown and faded in, and closing
// fades out for 200 ms before the hand-off goes and the window closes.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { FakeShell } from "../shell/testing/fakeShell";
import { cleanup, pressKey, render } from "../widgets/testing/render";
import { GalleryWindow } from "./GalleryWindow";
import { GALLERY_DATA_KEY } from "./openGalleryWindow";

const CLOSE = "plugin:window|close";
const SHOW = "plugin:window|show";

let shell: FakeShell;

beforeEach(() => {
  localStorage.clear();
  shell = new FakeShell("gallery-1");
  shell.handle(CLOSE, () => null).handle(SHOW, () => null);
  window.__SHELL_INTERNALS__ = shell;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
});

const HAND_OFF = JSON.stringify({
  items: [
    {
      attachment: {
        id: "a1",
        type: "image",
        mime_type: "image/jpeg",
        original_url: "http://127.0.0.1:8081/chat/c1/p.jpg",
        thumbnail_url: "",
        filename: "p.jpg",
        size: 1,
      },
      messageId: "m1",
      senderName: "Bob",
      time: "",
    },
  ],
  index: 0,
});

/** Lets the translator's start and the next display frame run. */
async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 20));
  });
}

describe("the gallery window", () => {
  it.each([
    { name: "no hand-off", stored: null },
    { name: "a hand-off that is not JSON", stored: "{items: [" },
    { name: "a hand-off without items", stored: JSON.stringify({ index: 0 }) },
  ])("closes at once with $name, showing nothing", async ({ stored }) => {
    if (stored !== null) localStorage.setItem(GALLERY_DATA_KEY, stored);
    const { container } = render(<GalleryWindow />);
    await settle();
    expect(shell.callsOf(CLOSE)).toHaveLength(1);
    expect(container.childElementCount).toBe(0);
  });

  it("shows the window, fades in, and on Escape fades out before the hand-off and the window go", async () => {
    localStorage.setItem(GALLERY_DATA_KEY, HAND_OFF);
    const { container } = render(<GalleryWindow />);
    await settle();
    const layer = container.querySelector<HTMLElement>(".media-gallery-window");
    expect(shell.callsOf(SHOW)).toHaveLength(1);
    expect(layer?.style.opacity).toBe("1");

    vi.useFakeTimers();
    pressKey("Escape", document.body);
    expect(layer?.style.opacity).toBe("0");
    act(() => {
      vi.advanceTimersByTime(199);
    });
    expect(shell.callsOf(CLOSE)).toHaveLength(0);
    expect(localStorage.getItem(GALLERY_DATA_KEY)).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(localStorage.getItem(GALLERY_DATA_KEY)).toBeNull();
    expect(shell.callsOf(CLOSE)).toHaveLength(1);
  });
});
