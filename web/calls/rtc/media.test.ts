import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { RTC_EVENT, RTC_TRACK_EVENT } from "../../shell/rtc";
import { FakeShell, installFakeShell } from "../../shell/testing/fakeShell";
import { captureAsk, enumerateDevices, getUserMedia, ShellMediaTrack, ShellPeerConnection } from "./index";

const rtc = (name: string) => `plugin:rtc|${name}`;

describe("constraints as the engine takes them", () => {
  it.each([
    ["nothing", undefined, false],
    ["a plain yes", true, true],
    [
      "a call's ideal camera",
      { width: { ideal: 1280 }, height: { ideal: 720 }, frameRate: { ideal: 30 } },
      { width: 1280, height: 720, frameRate: 30 },
    ],
    ["a meeting's exact camera", { width: { exact: 640 }, height: { exact: 480 } }, { width: 640, height: 480 }],
    ["a required device", { deviceId: { exact: "abc" } }, { deviceId: "abc", exact: true }],
    ["a preferred device", { deviceId: "abc" }, { deviceId: "abc" }],
    ["the first of preferred devices", { deviceId: { ideal: ["a", "b"] } }, { deviceId: "a" }],
  ])("%s", (_name, constraint, expected) => {
    expect(captureAsk(constraint)).toEqual(expected);
  });
});

describe("own media on the shell's engine", () => {
  let shell: FakeShell;
  let uninstall: () => void;
  let next: number;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
    next = 1;
    shell
      .handle(rtc("get_user_media"), (args) =>
        (["audio", "video"] as const)
          .filter((kind) => args[kind] !== false)
          .map((kind) => ({ id: `capture-${kind}-${next++}`, kind, label: `Test ${kind}`, deviceId: kind })),
      )
      .handle(rtc("stop_track"), () => null)
      .handle(rtc("create"), () => ({ id: 3 }))
      .handle(rtc("add_track"), (args) => ({
        index: 0,
        kind: String(args.kind),
        direction: "sendrecv",
        mid: null,
        sending: true,
      }))
      .handle(rtc("add_transceiver"), (args) => ({
        index: 1,
        kind: String(args.kind),
        direction: String(args.direction),
        mid: null,
        sending: true,
      }));
  });
  afterEach(() => uninstall());

  it("answers a stream of the engine's tracks, which its connections send by id", async () => {
    const stream = await getUserMedia({ audio: true, video: { width: { exact: 640 }, height: { exact: 480 } } });
    expect(shell.callsOf(rtc("get_user_media"))[0].args).toEqual({
      audio: true,
      video: { width: 640, height: 480 },
    });
    const [microphone] = stream.getAudioTracks();
    const [camera] = stream.getVideoTracks();
    expect(microphone.label).toBe("Test audio");

    const pc = new ShellPeerConnection();
    await pc.addTrack(microphone as ShellMediaTrack);
    await pc.addTransceiver(camera as ShellMediaTrack, { direction: "sendonly" });
    await pc.addTrack(new ShellMediaTrack("audio")); // no device: the engine's test media
    expect(shell.callsOf(rtc("add_track")).map((c) => c.args)).toEqual([
      { id: 3, kind: "audio", track: microphone.id },
      { id: 3, kind: "audio" },
    ]);
    expect(shell.callsOf(rtc("add_transceiver"))[0].args).toEqual({
      id: 3,
      kind: "video",
      direction: "sendonly",
      track: camera.id,
    });
  });

  it("passes the microphone's level and the engine's end to the track, and stops it once", async () => {
    const stream = await getUserMedia({ audio: true });
    const microphone = stream.getAudioTracks()[0] as ShellMediaTrack;
    const levels: number[] = [];
    let ended = 0;
    microphone.onlevel = (level) => levels.push(level);

    shell.emit(RTC_TRACK_EVENT, { track: microphone.id, type: "level", level: 0.2 });
    shell.emit(RTC_TRACK_EVENT, { track: "capture-audio-99", type: "level", level: 0.9 });
    expect(levels).toEqual([0.2]);
    expect(microphone.level).toBe(0.2);

    microphone.stop();
    microphone.stop();
    shell.emit(RTC_TRACK_EVENT, { track: microphone.id, type: "level", level: 0.5 });
    expect(levels).toEqual([0.2]);
    expect(shell.listenerCount(RTC_TRACK_EVENT)).toBe(0);
    expect(shell.callsOf(rtc("stop_track")).map((c) => c.args)).toEqual([{ track: microphone.id }]);

    const again = (await getUserMedia({ audio: true })).getTracks()[0] as ShellMediaTrack;
    again.onended = () => ended++;
    shell.emit(RTC_TRACK_EVENT, { track: again.id, type: "ended", reason: "the device stopped" });
    expect(again.readyState).toBe("ended");
    expect(ended).toBe(1);
  });

  it("passes a remote audio track's level to the track", async () => {
    const pc = new ShellPeerConnection();
    await pc.addTrack(new ShellMediaTrack("audio"));
    shell.emit(RTC_EVENT, {
      id: 3,
      type: "track",
      track: { id: "remote-audio-1", kind: "audio", mid: "0", transceiver: 0 },
    });
    shell.emit(RTC_EVENT, { id: 3, type: "level", track: "remote-audio-1", level: 0.3 });
    expect(pc.getTransceivers()[0].receiver.track.level).toBe(0.3);
  });

  it.each([
    ["NotFoundError: no microphone", "NotFoundError"],
    ["NotReadableError: the camera gives no media", "NotReadableError"],
    ["OverconstrainedError: no camera has the asked device id", "OverconstrainedError"],
    ["Command plugin:rtc|get_user_media not allowed by ACL", "NotAllowedError"],
  ])("fails with the browser's name for %s", async (text, name) => {
    // The shell's rejections are plain texts.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    shell.handle(rtc("get_user_media"), () => Promise.reject(text));
    await expect(getUserMedia({ audio: true })).rejects.toMatchObject({ name });
  });

  it("refuses to ask for nothing without asking the engine", async () => {
    await expect(getUserMedia({ audio: false })).rejects.toBeInstanceOf(TypeError);
    expect(shell.callsOf(rtc("get_user_media"))).toHaveLength(0);
  });

  it("lists the engine's devices, and none where the window may not use them", async () => {
    const devices = [{ deviceId: "a1", kind: "audioinput", label: "Microphone", groupId: "" }];
    shell.handle(rtc("enumerate_devices"), () => devices);
    expect(await enumerateDevices()).toEqual(devices);
    const refusal = "Command plugin:rtc|enumerate_devices not allowed by ACL";
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    shell.handle(rtc("enumerate_devices"), () => Promise.reject(refusal));
    expect(await enumerateDevices()).toEqual([]);
  });
});
