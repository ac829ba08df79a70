// @vitest-environment happy-dom
/**
 * A voice clip's controls over a recording stand-in for the audio element:
 * one element for the bubble's life, play / pause / resume on it, the time
 * and bar following playback frame by frame, and the reset at the end.
 */
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { AudioBubble } from "./AudioBubble";

class FakeAudio extends EventTarget {
  static made: FakeAudio[] = [];
  currentTime = 0;
  duration = Number.NaN;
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
}

let frames = new Map<number, FrameRequestCallback>();
let nextFrame = 1;
/** Runs the frame callbacks waiting now (each may ask for the next frame). */
function runFrame(): void {
  const waiting = [...frames.values()];
  frames = new Map();
  act(() => waiting.forEach((callback) => callback(0)));
}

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
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const clip: Attachment = {
  id: "a1",
  type: "audio",
  mime_type: "audio/mp4",
  original_url: "chat/c1/voice.m4a",
  thumbnail_url: "",
  filename: "voice.m4a",
  size: 2000,
  duration: 75,
};

describe("AudioBubble", () => {
  it("plays, pauses and resumes one element, and resets when the clip ends", () => {
    const { container } = render(<AudioBubble attachment={clip} isMine />);
    const button = one<HTMLButtonElement>(".audio-bubble.mine .audio-play-btn", container);
    const time = () => one(".audio-time", container).textContent;
    const fill = () => one(".audio-progress-fill", container).style.width;
    expect([button.textContent, time(), fill()]).toEqual(["▶", "1:15", "0%"]);

    click(button);
    const [audio] = FakeAudio.made;
    expect(audio.src.split("?")[0]).toBe("https://storage.test/chat/c1/voice.m4a");
    expect(button.textContent).toBe("⏸");
    // No length known yet: nothing moves.
    runFrame();
    expect([time(), fill()]).toEqual(["0:00", "0%"]);
    audio.duration = 80;
    audio.currentTime = 20;
    runFrame();
    expect([time(), fill()]).toEqual(["0:20", "25%"]);

    click(button);
    expect([button.textContent, time()]).toEqual(["▶", "1:15"]);
    expect(frames.size).toBe(0);
    click(button);
    expect(FakeAudio.made).toHaveLength(1);
    expect(audio.calls).toEqual(["play", "pause", "play"]);
    audio.currentTime = 40;
    runFrame();
    expect([time(), fill()]).toEqual(["0:40", "50%"]);

    act(() => void audio.dispatchEvent(new Event("ended")));
    expect([button.textContent, time(), fill()]).toEqual(["▶", "1:15", "0%"]);
    expect(frames.size).toBe(0);
  });

  it("unmounting stops the frames and pauses the clip", () => {
    const rendered = render(<AudioBubble attachment={{ ...clip, duration: undefined }} isMine={false} />);
    expect(one(".audio-bubble.other .audio-time", rendered.container).textContent).toBe("0:00");
    click(one(".audio-play-btn", rendered.container));
    rendered.unmount();
    expect(frames.size).toBe(0);
    expect(FakeAudio.made[0].calls).toEqual(["play", "pause"]);
  });
});
