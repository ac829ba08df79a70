import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n, initTranslator } from "../appearance/i18n";
import type { ClientFrame } from "../server/rpcCatalogue";
import {
  CallManager,
  ICE_DISCONNECT_TIMEOUT_MS,
  INCOMING_CALL_TIMEOUT_MS,
  OUTGOING_CALL_TIMEOUT_MS,
  type CallLink,
} from "./callManager";
import type { CallState, CallUser } from "./callState";
import type { CallStream } from "./rtc";
import { FAKE_CAMERA, FAKE_MICROPHONE, FakeRtcEngine, settle, type FakeConnection } from "./testing/fakeRtc";

const BOB: CallUser = { id: "bob", nickname: "Bob", avatar_url: null };
const ICE = [{ urls: ["stun:stun.example.net:3478"] }];

let engine: FakeRtcEngine;
let uninstall: () => void;
let sent: ClientFrame[];
let rpcs: { method: string; params: unknown }[];
let alerts: string[];
let notices: [string, string][];
let tones: {
  startRingback: () => void;
  stopRingback: () => void;
  startIncomingRing: () => void;
  stopIncomingRing: () => void;
};
let bringForward: ReturnType<typeof vi.fn<() => Promise<void>>>;
let manager: CallManager;
let states: CallState[];
let nextId: number;

beforeAll(() => initTranslator("en"));

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ["info", "warn", "error", "debug"] as const)
    vi.spyOn(console, level).mockImplementation(() => {});
  engine = new FakeRtcEngine();
  uninstall = engine.install();
  sent = [];
  rpcs = [];
  alerts = [];
  notices = [];
  nextId = 1;
  tones = { startRingback: vi.fn(), stopRingback: vi.fn(), startIncomingRing: vi.fn(), stopIncomingRing: vi.fn() };
  bringForward = vi.fn(() => Promise.resolve());
  manager = new CallManager({
    iceServers: () => ICE,
    tones,
    alert: (text) => alerts.push(text),
    bringWindowForward: bringForward,
    notify: (title, body) => notices.push([title, body]),
    now: () => Date.now(),
    randomId: () => `call-${nextId++}`,
  });
  const link = {
    send: (frame: ClientFrame) => sent.push(frame),
    rpc: (method: string, params: unknown) => {
      rpcs.push({ method, params });
      return Promise.resolve(null);
    },
  };
  // The fake answers every method alike; the controller calls one.
  manager.useLink(link as unknown as CallLink);
  states = [];
  manager.onStateChange((state) => states.push(state));
});

afterEach(() => {
  uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** The payloads of the frames of one type sent so far. */
function frames(type: string): Record<string, unknown>[] {
  return sent.filter((frame) => frame.type === type).map((frame) => frame.payload as Record<string, unknown>);
}

function push(type: string, payload: Record<string, unknown>): void {
  manager.handleCallEvent(type, payload);
}

const candidate = (line: string, mid = "0", index = 0) =>
  JSON.stringify({ sdpMid: mid, sdpMLineIndex: index, candidate: line });

async function placeCall(type: "audio" | "video" = "audio"): Promise<void> {
  await manager.startCall(BOB.id, type, BOB);
  await settle();
}

async function answeredCall(): Promise<FakeConnection> {
  await placeCall();
  const connection = engine.latest;
  push("call.answered", { call_id: "call-1", sdp: "answer-sdp" });
  await settle();
  return connection;
}

async function connectedCall(): Promise<FakeConnection> {
  const connection = await answeredCall();
  engine.setIceState(connection, "connected");
  await settle();
  return connection;
}

function incomingPush(extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    call_id: "in-1",
    caller_user_id: "carol",
    caller_nickname: "Carol",
    caller_avatar_url: "https://example.net/carol.png",
    call_type: "video",
    sdp: "offer-sdp",
    ...extra,
  };
}

async function ringing(extra: Record<string, unknown> = {}): Promise<void> {
  push("call.incoming", incomingPush(extra));
  await settle();
}

describe("placing a call", () => {
  it("offers after adding its tracks, rings back while outgoing, connects on ICE and reports once", async () => {
    await placeCall("video");
    const connection = engine.latest;

    expect(connection.iceServers).toEqual(ICE);
    expect(connection.transceivers.map((t) => [t.kind, t.track?.startsWith("captured-")])).toEqual([
      ["audio", true],
      ["video", true],
    ]);
    expect(frames("call.offer")).toEqual([
      { target_user_id: "bob", call_id: "call-1", call_type: "video", sdp: "offer-1" },
    ]);
    expect(manager.state).toBe("outgoing");
    expect(manager.currentCall).toMatchObject({
      callId: "call-1",
      callType: "video",
      isOutgoing: true,
      remoteUser: BOB,
    });
    expect(tones.startRingback).toHaveBeenCalledTimes(1);

    push("call.answered", { call_id: "call-1", sdp: "answer-sdp" });
    await settle();
    expect(connection.remote).toEqual({ type: "answer", sdp: "answer-sdp" });
    expect(manager.state).toBe("connecting");
    expect(tones.stopRingback).toHaveBeenCalled();

    connection.stats = [
      { id: "pair-1", type: "candidate-pair", state: "succeeded", nominated: true, localCandidateId: "local-1" },
      { id: "local-1", type: "local-candidate", candidateType: "srflx" },
    ];
    engine.setIceState(connection, "connected");
    await settle();
    expect(manager.state).toBe("connected");
    expect(manager.currentCall?.connectedTime).toBe(Date.now());

    engine.setIceState(connection, "disconnected");
    engine.setIceState(connection, "connected");
    await settle();
    expect(rpcs).toEqual([{ method: "reportCallConnected", params: { call_id: "call-1", ice_type: "srflx" } }]);
    expect(states).toEqual(["outgoing", "connecting", "connected"]);
  });

  it.each([
    ["no microphone", [FAKE_CAMERA], null, "audio", "call.noMicOnDevice"],
    ["no camera for video", [FAKE_MICROPHONE], null, "video", "call.noCameraOnDevice"],
    ["nothing found for video", undefined, "NotFoundError: none", "video", "call.cameraMicNotFound"],
    ["nothing found for voice", undefined, "NotFoundError: none", "audio", "call.micNotFound"],
    ["permission refused", undefined, "NotAllowedError: no", "audio", "call.permissionDenied"],
    ["device busy", undefined, "NotReadableError: busy", "video", "call.deviceInUse"],
  ] as const)("%s: alert, back to idle, nothing sent", async (_name, devices, failure, type, key) => {
    if (devices !== undefined) engine.devices = [...devices];
    engine.captureFailure = failure;

    await placeCall(type);

    expect(alerts).toEqual([i18n.t(key)]);
    expect(states).toEqual(["outgoing", "idle"]);
    expect(sent).toEqual([]);
    expect(manager.currentCall).toBeNull();
  });

  it("passes another capture failure on as it is, and goes on when the device list cannot be read", async () => {
    engine.captureFailure = "OverconstrainedError: no such size";
    await placeCall();
    expect(alerts).toEqual(["no such size"]);

    engine.captureFailure = null;
    engine.enumerateFailure = "OperationError: no device monitor";
    await placeCall();
    expect(frames("call.offer")).toHaveLength(1);
  });

  it("ends an unanswered call after 60 s, counted afresh from each matching ringing", async () => {
    await placeCall();
    vi.advanceTimersByTime(50_000);
    push("call.ringing", { call_id: "call-1" });
    push("call.ringing", { call_id: "other" });
    vi.advanceTimersByTime(OUTGOING_CALL_TIMEOUT_MS - 1);
    expect(manager.state).toBe("outgoing");

    vi.advanceTimersByTime(1);
    expect(frames("call.end")).toEqual([{ target_user_id: "bob", call_id: "call-1", reason: "timeout" }]);
    expect(states).toEqual(["outgoing", "ended", "idle"]);
  });

  it("applies candidates that came before the answer in order right after it, later ones at once", async () => {
    await placeCall();
    const connection = engine.latest;
    push("call.ice", { call_id: "call-1", candidate: candidate("a") });
    push("call.ice", { call_id: "other", candidate: candidate("stray") });
    push("call.ice", { call_id: "call-1", candidate: "{not json" });
    push("call.ice", { call_id: "call-1", candidate: candidate("b", "1", 1) });
    await settle();
    expect(connection.candidates).toEqual([]);

    push("call.answered", { call_id: "call-1", sdp: "answer-sdp" });
    await settle();
    push("call.ice", { call_id: "call-1", candidate: candidate("c") });
    await settle();
    expect(connection.candidates).toEqual([
      { candidate: "a", sdpMid: "0", sdpMLineIndex: 0 },
      { candidate: "b", sdpMid: "1", sdpMLineIndex: 1 },
      { candidate: "c", sdpMid: "0", sdpMLineIndex: 0 },
    ]);
    expect(console.error).toHaveBeenCalledWith("[CallManager] malformed ICE candidate dropped:", expect.any(String));
  });

  it("sends its own candidates only after the offer, a missing mid and index as empty and 0", async () => {
    const gate = engine.hold("set_local_description");
    const placing = manager.startCall(BOB.id, "audio", BOB);
    await settle();
    engine.emitCandidate(engine.latest, { candidate: "candidate:1", sdpMid: null, sdpMLineIndex: null });
    await settle();
    expect(sent).toEqual([]);

    gate.release();
    await placing;
    engine.emitCandidate(engine.latest, { candidate: "candidate:2", sdpMid: "0", sdpMLineIndex: 0 });
    await settle();
    expect(sent.map((frame) => frame.type)).toEqual(["call.offer", "call.ice", "call.ice"]);
    expect(frames("call.ice")).toEqual([
      {
        target_user_id: "bob",
        call_id: "call-1",
        candidate: '{"sdpMid":"","sdpMLineIndex":0,"candidate":"candidate:1"}',
      },
      {
        target_user_id: "bob",
        call_id: "call-1",
        candidate: '{"sdpMid":"0","sdpMLineIndex":0,"candidate":"candidate:2"}',
      },
    ]);
  });

  it("fails when the answer cannot be applied; an answer without sdp leaves it connecting", async () => {
    await placeCall();
    push("call.answered", { call_id: "call-1" });
    await settle();
    expect(manager.state).toBe("connecting");
    manager.endCall();

    engine.remoteDescriptionFailure = "InvalidAccessError: not an answer to this offer";
    await placeCall();
    push("call.answered", { call_id: "call-2", sdp: "garbage" });
    await settle();
    expect(states.slice(-3)).toEqual(["connecting", "failed", "idle"]);
  });

  it("a hang-up while the devices open stops what they gave and sends nothing more", async () => {
    const gate = engine.hold("get_user_media");
    const placing = manager.startCall(BOB.id, "video", BOB);
    await settle();
    manager.endCall();
    gate.release();
    await placing;
    await settle();

    expect(engine.stoppedTracks).toHaveLength(2);
    expect(sent.map((frame) => frame.type)).toEqual(["call.end"]);
    expect(engine.connections).toEqual([]);
    expect(states).toEqual(["outgoing", "ended", "idle"]);
  });

  it("keeps a mute and a camera off pressed while the devices open, for that call only", async () => {
    const gate = engine.hold("get_user_media");
    const placing = manager.startCall(BOB.id, "video", BOB);
    await settle();
    manager.toggleMute(true);
    manager.toggleVideo(false);
    gate.release();
    await placing;
    await settle();
    expect(engine.latest.transceivers.map((t) => [t.kind, t.enabled])).toEqual([
      ["audio", false],
      ["video", false],
    ]);

    manager.endCall();
    await placeCall("video");
    await settle();
    expect(engine.latest.transceivers.map((t) => t.enabled)).toEqual([true, true]);
  });

  it("mutes and turns the camera off on the tracks it sends, without renegotiating", async () => {
    await placeCall("video");
    const connection = engine.latest;
    manager.toggleMute(true);
    manager.toggleVideo(false);
    await settle();

    expect(connection.transceivers.map((t) => [t.kind, t.enabled])).toEqual([
      ["audio", false],
      ["video", false],
    ]);
    expect(frames("call.video")).toEqual([{ target_user_id: "bob", call_id: "call-1", enabled: false }]);
    expect(engine.argsOf("create_offer")).toHaveLength(1);
  });
});

describe("an incoming call", () => {
  it("rings, comes forward and notifies; on accept answers with its tracks and the candidates that waited", async () => {
    const gate = engine.hold("set_remote_description");
    push("call.incoming", incomingPush());
    await settle();
    const connection = engine.latest;
    push("call.ice", { call_id: "in-1", candidate: candidate("early") });
    gate.release();
    await settle();
    push("call.ice", { call_id: "in-1", candidate: candidate("late") });
    await settle();

    expect(manager.state).toBe("incoming");
    expect(manager.currentCall).toMatchObject({
      callId: "in-1",
      callType: "video",
      isOutgoing: false,
      remoteUser: { id: "carol", nickname: "Carol", avatar_url: "https://example.net/carol.png" },
    });
    expect(tones.startIncomingRing).toHaveBeenCalledTimes(1);
    expect(bringForward).toHaveBeenCalledTimes(1);
    expect(notices).toEqual([["Halvoren", "Carol is calling you (Video call)"]]);
    expect(connection.remote).toEqual({ type: "offer", sdp: "offer-sdp" });
    expect(connection.transceivers).toEqual([]);
    expect(connection.candidates.map((c) => (c as { candidate: string }).candidate)).toEqual(["late"]);

    await manager.acceptCall();
    await settle();
    expect(tones.stopIncomingRing).toHaveBeenCalled();
    expect(connection.transceivers.map((t) => t.kind)).toEqual(["audio", "video"]);
    expect(frames("call.answer")).toEqual([{ caller_user_id: "carol", call_id: "in-1", sdp: "answer-1" }]);
    expect(connection.candidates.map((c) => (c as { candidate: string }).candidate)).toEqual(["late", "early"]);
    expect(states).toEqual(["incoming", "connecting"]);

    engine.setIceState(connection, "completed");
    await settle();
    expect(manager.state).toBe("connected");
  });

  it.each([
    [{ call_type: "video" }, "video", "Carol is calling you (Video call)"],
    [{ call_type: "audio" }, "audio", "Carol is calling you (Voice call)"],
    [{ call_type: "screen" }, "audio", "Carol is calling you (Voice call)"],
    [{ call_type: undefined }, "audio", "Carol is calling you (Voice call)"],
    [{ caller_nickname: "" }, "video", "Unknown user is calling you (Video call)"],
  ])("%o: a %s call, notified as %j", async (extra, type, body) => {
    await ringing(extra);
    expect(manager.currentCall?.callType).toBe(type);
    expect(notices).toEqual([["Halvoren", body]]);
    expect(manager.currentCall?.remoteUser === undefined).toBe("caller_nickname" in extra);
  });

  it.each([["call_id"], ["caller_user_id"], ["sdp"]])("without %s it is dropped", async (field) => {
    await ringing({ [field]: undefined });
    expect(manager.state).toBe("idle");
    expect(engine.connections).toEqual([]);
    expect(sent).toEqual([]);
  });

  it("a second call while one goes on is answered busy unseen; a repeat of the current one is ignored", async () => {
    await connectedCall();
    push("call.incoming", incomingPush());
    push("call.incoming", incomingPush({ call_id: "call-1" }));
    await settle();

    expect(frames("call.reject")).toEqual([{ caller_user_id: "carol", call_id: "in-1", reason: "busy" }]);
    expect(states).toEqual(["outgoing", "connecting", "connected"]);
    expect(manager.currentCall?.callId).toBe("call-1");
  });

  it.each([
    ["declined", () => manager.rejectCall(), "declined"],
    ["left ringing for 30 s", () => vi.advanceTimersByTime(INCOMING_CALL_TIMEOUT_MS), "timeout"],
  ])("%s: rejected with that reason, the ring stopped", async (_name, act, reason) => {
    await ringing();
    const connection = engine.latest;
    vi.advanceTimersByTime(INCOMING_CALL_TIMEOUT_MS - 1);
    expect(manager.state).toBe("incoming");
    act();
    await settle();

    expect(frames("call.reject")).toEqual([{ caller_user_id: "carol", call_id: "in-1", reason }]);
    expect(states).toEqual(["incoming", "rejected", "idle"]);
    expect(tones.stopIncomingRing).toHaveBeenCalled();
    expect(connection.closed).toBe(true);
  });

  it("an accept that cannot open the devices alerts and answers no_device", async () => {
    await ringing();
    engine.captureFailure = "NotAllowedError: refused";
    await manager.acceptCall();

    expect(alerts).toEqual([
      "Camera/microphone permission was denied.\nPlease allow Halvoren in System Settings > Privacy.",
    ]);
    expect(frames("call.reject")).toEqual([{ caller_user_id: "carol", call_id: "in-1", reason: "no_device" }]);
    expect(states).toEqual(["incoming", "connecting", "idle"]);
  });

  it("a peer connection that cannot be made answers no_device and stays idle", () => {
    vi.stubGlobal(
      "RTCPeerConnection",
      class {
        constructor() {
          throw new DOMException("bad ICE server", "SyntaxError");
        }
      },
    );
    expect(() => push("call.incoming", incomingPush())).not.toThrow();

    expect(frames("call.reject")).toEqual([{ caller_user_id: "carol", call_id: "in-1", reason: "no_device" }]);
    expect(manager.state).toBe("idle");
    expect(manager.currentCall).toBeNull();
    expect(states).toEqual([]);
  });

  it("the caller hanging up while the devices open leaves the call ended, with nothing sent", async () => {
    await ringing();
    const gate = engine.hold("get_user_media");
    const accepting = manager.acceptCall();
    await settle();
    push("call.ended", { call_id: "in-1" });
    gate.release();
    await accepting;
    await settle();

    expect(sent).toEqual([]);
    expect(engine.stoppedTracks).toHaveLength(2);
    expect(states).toEqual(["incoming", "connecting", "ended", "idle"]);
  });

  it.each([
    ["answered elsewhere while ringing", false, "answered_on_other_device", ["incoming", "idle"]],
    ["declined elsewhere while ringing", false, "rejected_on_other_device", ["incoming", "idle"]],
    [
      "answered elsewhere while connected here",
      true,
      "answered_on_other_device",
      ["incoming", "connecting", "connected"],
    ],
    ["cancelled for another reason", false, "caller_gave_up", ["incoming", "ended", "idle"]],
  ])("cancelled, %s", async (_name, connect, reason, expected) => {
    await ringing();
    const connection = engine.latest;
    if (connect) {
      await manager.acceptCall();
      engine.setIceState(connection, "connected");
      await settle();
    }
    push("call.cancelled", { call_id: "in-1", reason });
    expect(states).toEqual(expected);
  });
});

describe("a call in progress", () => {
  it.each([
    ["stays disconnected for 30 s", ["disconnected"], ICE_DISCONNECT_TIMEOUT_MS, "ice_timeout"],
    ["reconnects within 30 s", ["disconnected", "connected"], ICE_DISCONNECT_TIMEOUT_MS, null],
    ["fails", ["failed"], 0, "ice_failed"],
  ])("ICE %s", async (_name, iceStates, wait, reason) => {
    const connection = await connectedCall();
    for (const state of iceStates) engine.setIceState(connection, state);
    await settle();
    vi.advanceTimersByTime(wait);

    expect(frames("call.end")).toEqual(reason === null ? [] : [{ target_user_id: "bob", call_id: "call-1", reason }]);
    expect(manager.state).toBe(reason === null ? "connected" : "idle");
  });

  it("a disconnection while still connecting lets the timer pass without effect", async () => {
    const connection = await answeredCall();
    engine.setIceState(connection, "disconnected");
    await settle();
    vi.advanceTimersByTime(ICE_DISCONNECT_TIMEOUT_MS);
    expect(manager.state).toBe("connecting");
  });

  it("collects the remote tracks in one stream and lets it go at the end with everything else", async () => {
    const remote: (CallStream | null)[] = [];
    const local: (CallStream | null)[] = [];
    manager.onRemoteStream((stream) => remote.push(stream));
    manager.onLocalStream((stream) => local.push(stream));
    const connection = await connectedCall();
    engine.addRemoteTrack(connection, "audio", "r-audio");
    engine.addRemoteTrack(connection, "video", "r-video");
    engine.addRemoteTrack(connection, "video", "r-video");
    await settle();

    const stream = manager.getRemoteStream();
    expect(stream?.getTracks().map((track) => track.id)).toEqual(["r-audio", "r-video"]);
    expect(remote).toEqual([stream, stream, stream]);

    push("call.ended", { call_id: "call-1" });
    await settle();
    expect(remote.at(-1)).toBeNull();
    expect(local).toEqual([expect.anything(), null]);
    expect(engine.stoppedTracks).toHaveLength(1);
    expect(connection.closed).toBe(true);
    expect(states.slice(-2)).toEqual(["ended", "idle"]);
  });

  it("follows the other camera, ignores a late frame of another call, and starts the next call with it on", async () => {
    let told = 0;
    manager.onRemoteStream(() => told++);
    await connectedCall();
    push("call.video", { enabled: false });
    expect([manager.isRemoteVideoEnabled, told]).toEqual([false, 1]);
    push("call.video", { call_id: "earlier-call", enabled: true });
    expect(manager.isRemoteVideoEnabled).toBe(false);
    push("call.video", { call_id: "call-1", enabled: "yes" });
    expect(manager.isRemoteVideoEnabled).toBe(true);
    push("call.video", { enabled: false });

    manager.endCall();
    await placeCall();
    expect(manager.isRemoteVideoEnabled).toBe(true);
  });

  it.each([["busy"], ["permission_denied"], [42]])(
    "rejected with %s keeps the reason until the next call",
    async (reason) => {
      await placeCall();
      push("call.rejected", { call_id: "call-1", reason });
      expect(states).toEqual(["outgoing", "rejected", "idle"]);
      expect(manager.rejectReason).toBe(typeof reason === "string" ? reason : null);

      await placeCall();
      expect(manager.rejectReason).toBeNull();
    },
  );

  it("ignores ended, rejected and cancelled pushes for another call", async () => {
    await connectedCall();
    for (const type of ["call.ended", "call.rejected", "call.cancelled"]) push(type, { call_id: "other", reason: "x" });
    expect(manager.state).toBe("connected");
    expect(console.warn).toHaveBeenCalledTimes(3);
  });

  it("deafens the remote audio in the engine", async () => {
    const connection = await connectedCall();
    manager.setDeafened(true);
    await settle();
    expect(connection.playbackMuted).toBe(true);
    manager.setDeafened(false);
    await settle();
    expect(connection.playbackMuted).toBe(false);
  });

  it("hanging up with no call announces ended and returns to idle; unknown pushes change nothing", () => {
    push("call.unheard_of", {});
    push("call.answered", { call_id: "nothing" });
    manager.endCall();
    expect(states).toEqual(["ended", "idle"]);
    expect(sent).toEqual([]);
  });
});
