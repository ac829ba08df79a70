// Voice clips: the format asked of the recorder, the file the clip becomes,
// what the user is told when it goes wrong, the recording's life (slices,
// counter, microphone released) and the audio message it is sent as.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Message, Wire } from "../server/records";
import type { SendMessageParams } from "../server/rpcCatalogue";
import type { FileItem, UploadedFile } from "./uploadRules";
import {
  sendVoiceClip,
  voiceAlertOf,
  voiceFileOf,
  voiceRecordingType,
  VoiceRecorder,
  type ClipRecorder,
  type RecorderEvents,
  type VoiceClip,
} from "./voiceClip";

describe("the recording format", () => {
  it.each([
    ["an engine that records Opus in WebM", ["audio/webm;codecs=opus", "audio/mp4"], "audio/webm;codecs=opus"],
    ["an engine that records only MP4 audio", ["audio/mp4"], "audio/mp4"],
    ["an engine that names neither", [], undefined],
  ])("%s", (_engine, supported: string[], expected) => {
    expect(voiceRecordingType((type) => supported.includes(type))).toBe(expected);
  });
});

describe("the clip's file", () => {
  it.each([
    ["audio/mp4", "voice_1700000000123.m4a", "audio/mp4"],
    ["audio/webm", "voice_1700000000123.webm", "audio/webm"],
    ["", "voice_1700000000123.m4a", "audio/mp4"],
  ])("a %s recording goes up as %s (%s)", (recorded, name, type) => {
    const file = voiceFileOf(new Blob([new Uint8Array(10)], { type: recorded }), 1_700_000_000_123);
    expect([file.name, file.type, file.size]).toEqual([name, type, 10]);
  });
});

describe("what the user is told", () => {
  it.each([
    ["NotFoundError", { key: "call.micNotFound" }],
    // What this engine answers with no microphone at all.
    ["OverconstrainedError", { key: "call.micNotFound" }],
    ["NotAllowedError", { key: "call.permissionDenied" }],
    ["NotReadableError", { key: "call.deviceInUse" }],
    ["NotSupportedError", { key: "chatArea.fileSendFailed", values: { error: "it went wrong" } }],
  ])("%s", (name, expected) => {
    expect(voiceAlertOf(new DOMException("it went wrong", name))).toEqual(expected);
  });

  it("a plain failure carries its own text", () => {
    expect(voiceAlertOf(new Error("Upload failed: 500"))).toEqual({
      key: "chatArea.fileSendFailed",
      values: { error: "Upload failed: 500" },
    });
  });
});

// ---------------------------------------------------------------------------
// The recording

class FakeMicrophone {
  stopped = 0;
  readonly stream = {
    getTracks: () => [{ stop: () => (this.stopped += 1) }],
  } as unknown as MediaStream;
}

class FakeRecorder implements ClipRecorder {
  started: number | null = null;
  detached = false;
  constructor(
    readonly mimeType: string,
    readonly events: RecorderEvents,
  ) {}
  start(sliceMs: number): void {
    this.started = sliceMs;
  }
  stop(): void {
    if (!this.detached) this.events.onStop();
  }
  detach(): void {
    this.detached = true;
  }
  /** A slice of `size` bytes, as the engine delivers them while recording. */
  slice(size: number): void {
    if (!this.detached) this.events.onData(new Blob([new Uint8Array(size)], { type: this.mimeType }));
  }
}

function setUp(options: { grant?: () => Promise<MediaStream>; recorderFails?: Error } = {}) {
  const microphone = new FakeMicrophone();
  const recorders: FakeRecorder[] = [];
  const asked: (string | undefined)[] = [];
  const failures: unknown[] = [];
  const faults = { recorder: options.recorderFails };
  const recorder = new VoiceRecorder({
    getMicrophone: options.grant ?? (() => Promise.resolve(microphone.stream)),
    isTypeSupported: (type) => type === "audio/mp4",
    createRecorder: (_stream, mimeType, events) => {
      asked.push(mimeType);
      if (faults.recorder !== undefined) throw faults.recorder;
      const made = new FakeRecorder("audio/mp4; codecs=mp4a.40.2", events);
      recorders.push(made);
      return made;
    },
    onStartFailed: (error) => failures.push(error),
  });
  return { microphone, recorders, asked, failures, faults, recorder };
}

describe("a recording", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("records MP4 audio in 100 ms slices, counts tenths and ends as one clip typed by the recorder", async () => {
    const { microphone, recorders, asked, recorder } = setUp();
    await recorder.start();
    const made = recorders[0];
    expect([asked, made?.started, recorder.state.get()]).toEqual([["audio/mp4"], 100, { recording: true, seconds: 0 }]);

    for (let i = 0; i < 23; i++) {
      vi.advanceTimersByTime(100);
      made?.slice(i === 5 ? 0 : 200);
    }
    expect(recorder.state.get()).toEqual({ recording: true, seconds: 2.3 });

    const clip = await recorder.finish();
    expect(clip?.seconds).toBe(2.3);
    // The empty slice is left out; the codec parameter is not part of the file's type.
    expect([clip?.blob.size, clip?.blob.type]).toEqual([22 * 200, "audio/mp4"]);
    expect([microphone.stopped, recorder.state.get()]).toEqual([1, { recording: false, seconds: 0 }]);
    vi.advanceTimersByTime(1000);
    expect(recorder.state.get().seconds).toBe(0);
  });

  it("drops a clip under 1,000 bytes", async () => {
    const { recorders, recorder } = setUp();
    await recorder.start();
    recorders[0]?.slice(999);
    expect(await recorder.finish()).toBeNull();
    expect(recorder.state.get().recording).toBe(false);
  });

  it("a cancel keeps nothing and releases the microphone", async () => {
    const { microphone, recorders, recorder } = setUp();
    await recorder.start();
    recorders[0]?.slice(5000);
    recorder.cancel();
    expect([recorders[0]?.detached, microphone.stopped, recorder.state.get().recording]).toEqual([true, 1, false]);
    expect(await recorder.finish()).toBeNull();
  });

  it("a cancel while the microphone is still being asked for releases it once granted", async () => {
    let grant: (stream: MediaStream) => void = () => {};
    const microphone = new FakeMicrophone();
    const { recorders, recorder } = setUp({ grant: () => new Promise((resolve) => (grant = resolve)) });
    const started = recorder.start();
    recorder.cancel();
    grant(microphone.stream);
    await started;
    expect([recorders.length, microphone.stopped, recorder.state.get().recording]).toEqual([0, 1, false]);
  });

  it.each([
    ["the microphone is refused", "microphone"],
    ["the recorder cannot be made", "recorder"],
  ])("tells the user when %s, and a later start still works", async (_case, failing) => {
    const refused = new DOMException("denied", "NotAllowedError");
    const microphone = new FakeMicrophone();
    let refuse = failing === "microphone";
    const { failures, faults, recorder } = setUp({
      grant: () => (refuse ? Promise.reject(refused) : Promise.resolve(microphone.stream)),
      recorderFails: failing === "recorder" ? refused : undefined,
    });
    await recorder.start();
    expect([failures, recorder.state.get().recording]).toEqual([[refused], false]);
    // A microphone granted for a recorder that failed is released.
    expect(microphone.stopped).toBe(failing === "recorder" ? 1 : 0);

    refuse = false;
    faults.recorder = undefined;
    await recorder.start();
    expect(recorder.state.get().recording).toBe(true);
  });
});

// ---------------------------------------------------------------------------
// The send

function sendSetUp(fail: { upload?: Error; send?: Error } = {}) {
  const uploads: FileItem[] = [];
  const sends: SendMessageParams[] = [];
  const sent: Wire<Message>[] = [];
  const alerts: unknown[] = [];
  const busy: boolean[] = [];
  const deps = {
    channelId: "c-1",
    upload: (item: FileItem): Promise<UploadedFile> => {
      uploads.push(item);
      if (fail.upload !== undefined) return Promise.reject(fail.upload);
      return Promise.resolve({
        file_path: "chat/c-1/abc_" + item.name,
        filename: item.name,
        size: item.size,
        mime_type: item.type,
      });
    },
    sendMessage: (params: SendMessageParams): Promise<Wire<Message>> => {
      sends.push(params);
      if (fail.send !== undefined) return Promise.reject(fail.send);
      return Promise.resolve({ id: "m-9", channel_id: "c-1", type: "audio" } as Wire<Message>);
    },
    sent: (answer: Wire<Message>) => sent.push(answer),
    setBusy: (value: boolean) => busy.push(value),
    alert: (text: unknown) => alerts.push(text),
    now: () => 1_700_000_000_123,
  };
  return { deps, uploads, sends, sent, alerts, busy };
}

const CLIP: VoiceClip = { blob: new Blob([new Uint8Array(4096)], { type: "audio/mp4" }), seconds: 2.6 };

describe("sending a clip", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => vi.restoreAllMocks());

  it("uploads it as an .m4a file and sends an audio message with its path, name, length and size", async () => {
    const { deps, uploads, sends, sent, alerts, busy } = sendSetUp();
    await sendVoiceClip(deps, CLIP);
    expect(uploads.map((item) => [item.name, item.type, item.size, item.file?.type])).toEqual([
      ["voice_1700000000123.m4a", "audio/mp4", 4096, "audio/mp4"],
    ]);
    expect(sends).toEqual([
      {
        channel_id: "c-1",
        type: "audio",
        content: "",
        file_url: "chat/c-1/abc_voice_1700000000123.m4a",
        file_name: "voice_1700000000123.m4a",
        duration: 3,
        file_size: 4096,
      },
    ]);
    expect([sent.length, alerts, busy]).toEqual([1, [], [true, false]]);
  });

  it.each([
    ["its upload", { upload: new Error("Upload failed: 503") }, "Upload failed: 503", 0],
    ["its send", { send: new Error("channel is archived") }, "channel is archived", 1],
  ])("tells the user when %s fails", async (_step, fail, text, sendCount) => {
    const { deps, sends, sent, alerts, busy } = sendSetUp(fail);
    await sendVoiceClip(deps, CLIP);
    expect(alerts).toEqual([{ key: "chatArea.fileSendFailed", values: { error: text } }]);
    expect([sends.length, sent.length, busy]).toEqual([sendCount, 0, [true, false]]);
  });
});
