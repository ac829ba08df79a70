// @vitest-environment happy-dom
// The composer's microphone and camera as the view holds them: a camera
// granted only after its dialog closed is released at once, and leaving the
// conversation stops the recording and the camera it had started.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { User } from "../server/records";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { createChatViewStore } from "./chatViewStore";
import type { ComposerMedia } from "./composerMedia";
import { createSendBusyStore, type TextSendContext } from "./textSend";
import { useComposerMedia } from "./useComposerMedia";

const ME = { id: "me", nickname: "Myself" } as User;

// The test document's own stream type, so a preview may show it.
class FakeStream extends MediaStream {
  stopped = 0;
  override getTracks() {
    return [{ stop: () => (this.stopped += 1) }] as unknown as MediaStreamTrack[];
  }
}

/** Capture requests, answered by the test. */
function fakeDevices() {
  const asked: { constraints: MediaStreamConstraints; grant: (stream: FakeStream) => void }[] = [];
  const devices = {
    enumerateDevices: () => Promise.resolve([{ kind: "audioinput" }, { kind: "videoinput" }]),
    addEventListener: () => {},
    removeEventListener: () => {},
    getUserMedia: (constraints: MediaStreamConstraints) =>
      new Promise((resolve) => asked.push({ constraints, grant: resolve })),
  };
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: devices });
  return asked;
}

class FakeMediaRecorder extends EventTarget {
  static isTypeSupported = (type: string) => type === "audio/mp4";
  state = "inactive";
  mimeType = "audio/mp4";
  start() {
    this.state = "recording";
  }
  stop() {
    this.state = "inactive";
    this.dispatchEvent(new Event("stop"));
  }
}

function mount(channelId: string) {
  const textSend = {
    realtime: { rpc: () => Promise.reject(new Error("no server")) },
    user: ME,
  } as unknown as TextSendContext;
  const view = createChatViewStore();
  const busy = createSendBusyStore();
  const hook: { current: ComposerMedia | null } = { current: null };
  function Host({ channel }: { channel: string }) {
    const media = useComposerMedia({ channelId: channel, textSend, busy, view });
    hook.current = media;
    return <>{media.cameraLayer}</>;
  }
  const rendered = render(<Host channel={channelId} />);
  return { hook, switchTo: (next: string) => rendered.rerender(<Host channel={next} />) };
}

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe("the composer's microphone and camera", () => {
  beforeAll(() => initTranslator("en"));
  beforeEach(() => vi.stubGlobal("MediaRecorder", FakeMediaRecorder));
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("offers both once the device list names them", async () => {
    fakeDevices();
    const { hook } = mount("c-1");
    await flush();
    expect([hook.current?.hasMicrophone, hook.current?.hasCamera]).toEqual([true, true]);
  });

  it("releases a camera granted after its dialog was closed", async () => {
    const asked = fakeDevices();
    const { hook } = mount("c-1");
    act(() => hook.current?.openCamera());
    expect(one(".camera-modal").textContent).toContain("Starting camera...");
    click(one(".camera-modal .modal-close"));
    const late = new FakeStream();
    asked[0]?.grant(late);
    await flush();
    expect([late.stopped, document.querySelector(".camera-modal")]).toEqual([1, null]);
  });

  it("a channel switch stops the recording and the camera of the conversation left", async () => {
    const asked = fakeDevices();
    const { hook, switchTo } = mount("c-1");
    act(() => hook.current?.startVoiceRecording());
    const microphone = new FakeStream();
    asked[0]?.grant(microphone);
    await flush();
    act(() => hook.current?.openCamera());
    const camera = new FakeStream();
    asked[1]?.grant(camera);
    await flush();
    expect([hook.current?.recording, one(".camera-shoot").hasAttribute("disabled")]).toEqual([true, false]);

    switchTo("c-2");
    expect([hook.current?.recording, microphone.stopped, camera.stopped]).toEqual([false, 1, 1]);
    expect(document.querySelector(".camera-modal")).toBeNull();
  });
});
