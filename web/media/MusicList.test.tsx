// @vitest-environment happy-dom
// The music tab's one-track player over a recording stand-in for the audio
// element: keys and buttons toggle, a second track stops the first, the
// frame loop, the end and a failure of playback, and rows that go away.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, pressKey, render } from "../widgets/testing/render";
import { browserDateText, browserSizeText } from "./mediaBrowserText";
import { MusicList } from "./MusicList";
import { resolveMediaUrl } from "./openCache";
import { readMessage, wireAttachment, wireMessage } from "./testing/mediaMessages";

class FakeAudio extends EventTarget {
  static made: FakeAudio[] = [];
  currentTime = 0;
  duration = Number.NaN;
  error: unknown = null;
  readonly calls: string[] = [];
  constructor(readonly src: string) {
    super();
    FakeAudio.made.push(this);
  }
  play(): Promise<void> {
    this.calls.push("play");
    return Promise.resolve();
  }
  pause(): void {
    this.calls.push("pause");
  }
  fire(type: string): void {
    act(() => {
      this.dispatchEvent(new Event(type));
    });
  }
}

let frames = new Map<number, FrameRequestCallback>();
let nextFrame = 1;
function runFrame(): void {
  const waiting = [...frames.values()];
  frames = new Map();
  act(() => waiting.forEach((callback) => callback(0)));
}

const SEA = readMessage(
  wireMessage("m-sea", {
    attachments: [wireAttachment("a-sea", { type: "audio", filename: "sea.mp3", duration: 125, size: 3_000_000 })],
  }),
);
const WIND = readMessage(
  wireMessage("m-wind", {
    sender: null,
    attachments: [wireAttachment("a-wind", { type: "audio", filename: "wind.ogg", size: 1536 })],
  }),
);

function mount(messages = [SEA, WIND]) {
  const onSave = vi.fn();
  const ui = (list: typeof messages) => (
    <MusicList messages={list} fmtSize={browserSizeText} fmtDate={browserDateText} onSave={onSave} />
  );
  const rendered = render(ui(messages));
  return { onSave, rendered, show: (list: typeof messages) => rendered.rerender(ui(list)) };
}

const rows = () => [...document.querySelectorAll<HTMLElement>(".music-row")];
const playButtons = () => rows().map((row) => one<HTMLButtonElement>(".music-row-play", row));
const buttonStates = () => playButtons().map((button) => `${button.textContent} ${button.getAttribute("aria-label")}`);

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});
beforeEach(() => {
  FakeAudio.made = [];
  frames = new Map();
  vi.stubGlobal("Audio", FakeAudio);
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    frames.set(nextFrame, callback);
    return nextFrame++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("MusicList", () => {
  it("shows each track's duration, size and sender before it plays", () => {
    mount();
    expect(rows().map((row) => one(".media-browser-row-meta", row).textContent)).toEqual([
      "2:05 · 2.9 MB · Ann",
      "2 KB",
    ]);
    expect(buttonStates()).toEqual(["▶ Play", "▶ Play"]);
  });

  it("starts a focused row on Space, pauses it from its play button and resumes the same element", () => {
    mount();
    const [sea] = rows();
    sea.focus();
    pressKey(" ", sea);
    expect(FakeAudio.made.map((audio) => audio.src)).toEqual([resolveMediaUrl("chat/c1/a-sea")]);
    expect(buttonStates()).toEqual(["⏸ Pause", "▶ Play"]);
    expect(sea.classList.contains("active")).toBe(true);

    click(playButtons()[0]);
    expect(buttonStates()).toEqual(["▶ Play", "▶ Play"]);
    pressKey("Enter", sea);
    expect(FakeAudio.made).toHaveLength(1);
    expect(FakeAudio.made[0].calls).toEqual(["play", "pause", "play"]);
  });

  it("stops the first track when another row starts", () => {
    mount();
    click(rows()[0]);
    click(rows()[1]);
    const [sea, wind] = FakeAudio.made;
    expect([sea.calls, wind.calls]).toEqual([["play", "pause"], ["play"]]);
    expect(rows().map((row) => row.classList.contains("active"))).toEqual([false, true]);
  });

  it("leaves keys on the row's own buttons to them", () => {
    const { onSave } = mount();
    pressKey("Enter", one(".music-row-save", rows()[0]));
    click(one(".music-row-save", rows()[0]));
    expect(FakeAudio.made).toHaveLength(0);
    expect(onSave).toHaveBeenCalledWith(SEA.attachments[0]);
  });

  it("follows playback frame by frame, taking the element's length when the track has none", () => {
    mount();
    click(rows()[1]);
    const time = () => one(".music-row-player .music-row-time").textContent;
    expect(time()).toBe("0:00 / --:--");
    const [wind] = FakeAudio.made;
    runFrame();
    expect(time()).toBe("0:00 / --:--");
    wind.duration = 80;
    wind.currentTime = 20;
    runFrame();
    expect([time(), one<HTMLElement>(".music-row-fill").style.width]).toEqual(["0:20 / 1:20", "25%"]);
  });

  it("keeps the ended track's row active at the start, and drops the active row when playback fails", () => {
    mount();
    click(rows()[0]);
    const [sea] = FakeAudio.made;
    sea.duration = 125;
    sea.currentTime = 125;
    runFrame();
    sea.fire("ended");
    expect(frames.size).toBe(0);
    expect([one(".music-row.active .music-row-time").textContent, buttonStates()[0]]).toEqual([
      "0:00 / 2:05",
      "▶ Play",
    ]);

    click(rows()[1]);
    FakeAudio.made[1].fire("error");
    expect(console.error).toHaveBeenCalledWith("[MediaBrowser] audio failed:", "a-wind", null);
    expect([document.querySelector(".music-row.active"), frames.size]).toEqual([null, 0]);
  });

  it("stops when the playing track's row goes away, and pauses on unmount", () => {
    const { show, rendered } = mount();
    click(rows()[0]);
    show([WIND]);
    expect(FakeAudio.made[0].calls).toEqual(["play", "pause"]);
    expect(frames.size).toBe(0);
    show([SEA, WIND]);
    expect(document.querySelector(".music-row.active")).toBeNull();

    click(rows()[1]);
    rendered.unmount();
    expect(FakeAudio.made[1].calls).toEqual(["play", "pause"]);
    expect(frames.size).toBe(0);
  });
});
