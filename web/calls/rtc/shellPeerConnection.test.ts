import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { RTC_EVENT } from "../../shell/rtc";
import { FakeShell, installFakeShell } from "../../shell/testing/fakeShell";
import { toDomException } from "./errors";
import { ShellMediaTrack, ShellPeerConnection } from "./index";

const rtc = (name: string) => `plugin:rtc|${name}`;

describe("shell failures become the browser's errors", () => {
  it.each([
    ["InvalidStateError: the connection is closed", DOMException, "InvalidStateError", "the connection is closed"],
    [
      "OperationError: no media section has the candidate's mid x",
      DOMException,
      "OperationError",
      "no media section has the candidate's mid x",
    ],
    ["NotFoundError: no microphone", DOMException, "NotFoundError", "no microphone"],
    [
      "TypeError: plugin:rtc|add_track: kind must be audio or video",
      TypeError,
      "TypeError",
      "plugin:rtc|add_track: kind must be audio or video",
    ],
    ["Command plugin:rtc|create not allowed", DOMException, "OperationError", "Command plugin:rtc|create not allowed"],
  ])("%s", (text, type, name, message) => {
    const error = toDomException(text);
    expect(error).toBeInstanceOf(type);
    expect(error.name).toBe(name);
    expect(error.message).toBe(message);
  });
});

describe("ShellPeerConnection", () => {
  let shell: FakeShell;
  let uninstall: () => void;
  let transceivers: { index: number; kind: string; direction: string; mid: string | null; sending: boolean }[];

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
    transceivers = [];
    let nextId = 7;
    shell
      .handle(rtc("create"), () => ({ id: nextId++ }))
      .handle(rtc("create_offer"), () => ({ type: "offer", sdp: "v=0\r\n" }))
      .handle(rtc("set_local_description"), () => {
        transceivers = transceivers.map((t, i) => ({ ...t, mid: String(i) }));
        return null;
      })
      .handle(rtc("get_transceivers"), () => transceivers)
      .handle(rtc("add_track"), (args) => {
        const added = {
          index: transceivers.length,
          kind: String(args.kind),
          direction: "sendrecv",
          mid: null,
          sending: true,
        };
        transceivers.push(added);
        return added;
      })
      .handle(rtc("set_track_enabled"), () => null)
      .handle(rtc("close"), () => null);
  });
  afterEach(() => uninstall());

  it("sends its tracks, learns the mids from negotiation and passes the track's enabled flag on", async () => {
    const pc = new ShellPeerConnection({ iceServers: [{ urls: "stun:stun.example.net:19302" }] });
    const microphone = new ShellMediaTrack("audio");
    await pc.addTrack(microphone);
    const offer = await pc.createOffer();
    await pc.setLocalDescription(offer);

    expect(shell.callsOf(rtc("create"))[0].args).toEqual({ iceServers: [{ urls: "stun:stun.example.net:19302" }] });
    expect(pc.getSenders().map((s) => s.track)).toEqual([microphone]);
    expect(pc.getTransceivers()[0].mid).toBe("0");
    microphone.enabled = false;
    expect(shell.callsOf(rtc("set_track_enabled")).map((c) => c.args)).toEqual([
      { id: 7, transceiver: 0, enabled: false },
    ]);
  });

  it("turns its own engine events into the browser's and ignores other connections' events", async () => {
    const pc = new ShellPeerConnection();
    const seen: string[] = [];
    pc.onicecandidate = ({ candidate }) => seen.push(`candidate ${candidate?.sdpMid ?? "end"}`);
    pc.onconnectionstatechange = () => seen.push(`connection ${pc.connectionState}`);
    pc.oniceconnectionstatechange = () => seen.push(`ice ${pc.iceConnectionState}`);
    pc.ontrack = ({ track, transceiver }) => seen.push(`track ${track.kind} ${transceiver.mid}`);
    await pc.createOffer(); // the connection and its subscription exist now

    const candidate = { candidate: "candidate:1 1 UDP 1 192.0.2.1 9 typ host", sdpMid: "0", sdpMLineIndex: 0 };
    shell.emit(RTC_EVENT, { id: 8, type: "connectionstatechange", state: "failed" });
    shell.emit(RTC_EVENT, { id: 7, type: "icecandidate", candidate });
    shell.emit(RTC_EVENT, { id: 7, type: "icecandidate", candidate: null });
    shell.emit(RTC_EVENT, { id: 7, type: "iceconnectionstatechange", state: "checking" });
    shell.emit(RTC_EVENT, { id: 7, type: "connectionstatechange", state: "connected" });
    shell.emit(RTC_EVENT, {
      id: 7,
      type: "track",
      track: { id: "remote-video-1", kind: "video", mid: "1", transceiver: 1 },
    });

    expect(seen).toEqual(["candidate 0", "candidate end", "ice checking", "connection connected", "track video 1"]);
    const remote = pc.getTransceivers()[1].receiver.track;
    expect([remote.id, remote.connection]).toEqual(["remote-video-1", 7]);
    pc.close();
    expect(remote.readyState).toBe("ended");
  });

  it("answers statistics as a map by report id", async () => {
    shell.handle(rtc("get_stats"), () => [
      { id: "in-1", type: "inbound-rtp", kind: "audio", packetsReceived: 10 },
      { id: "candidate-pair-selected", type: "candidate-pair", state: "succeeded" },
    ]);
    const stats = await new ShellPeerConnection().getStats();
    expect([...stats.keys()]).toEqual(["in-1", "candidate-pair-selected"]);
    expect(stats.get("in-1")?.packetsReceived).toBe(10);
  });

  it("rejects with the engine's error name, and after close with InvalidStateError without calling the engine", async () => {
    // The shell's rejections are plain texts.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    shell.handle(rtc("add_ice_candidate"), () => Promise.reject("OperationError: the candidate's port is malformed"));
    const pc = new ShellPeerConnection();
    await expect(pc.addIceCandidate({ candidate: "candidate:x", sdpMid: "0" })).rejects.toMatchObject({
      name: "OperationError",
    });

    pc.close();
    pc.close();
    expect(pc.connectionState).toBe("closed");
    await expect(pc.createOffer()).rejects.toMatchObject({ name: "InvalidStateError" });
    await Promise.resolve();
    expect(shell.callsOf(rtc("close"))).toHaveLength(1);
    expect(shell.callsOf(rtc("create_offer"))).toHaveLength(0);
    expect(shell.listenerCount(RTC_EVENT)).toBe(0);
  });

  it("fails every operation with the reason a refused configuration was refused for", async () => {
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    shell.handle(rtc("create"), () => Promise.reject("SyntaxError: not a stun:, turn: or turns: URL: http://x"));
    const pc = new ShellPeerConnection({ iceServers: [{ urls: "http://x" }] });
    await expect(pc.createOffer()).rejects.toMatchObject({ name: "SyntaxError" });
    pc.close();
    expect(shell.callsOf(rtc("close"))).toHaveLength(0);
  });
});
