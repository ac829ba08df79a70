import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Meeting, MeetingParticipant } from "../../server/featureRecords";
import { RpcError } from "../../server/rpcError";
import { ShellMediaTrack } from "../rtc";
import {
  CONNECTION_LOST_TEXT,
  DEVICES_FAILED_TEXT,
  MeetingManager,
  NO_MEETING_TEXT,
  PERMISSION_TEXT,
} from "./meetingManager";
import type { MeetingState } from "./meetingState";
import { PULL_RETRY_DELAYS_MS } from "./pulls";
import { UNNAMED_PARTICIPANT } from "./roster";
import { FakeAudio, FakeMeetingEngine, deviceStream } from "./testing/fakeMeetingEngine";
import { FakeMeetingLink } from "./testing/fakeMeetingLink";

const ME = "me-id";
const HOST = "host-id";
const MEETING_ID = "meeting-1";

function participant(id: string, fields: Partial<MeetingParticipant> = {}): MeetingParticipant {
  return {
    id,
    display_name: id,
    avatar_url: null,
    guest: false,
    session_id: "",
    mic_on: true,
    cam_on: true,
    ...fields,
  };
}

function meetingRecord(fields: Partial<Meeting> = {}): Meeting {
  return {
    id: MEETING_ID,
    title: "Standup",
    code: "abc",
    code_display: "ABC",
    host_id: HOST,
    tenant_id: "",
    created_at: "2026-12-19T10:00:00.000Z",
    max_participants: 8,
    track_names: ["mic", "cam"],
    participants: [participant(HOST, { session_id: "s-host" }), participant(ME)],
    pending: [],
    ice_servers: [],
    ...fields,
  };
}

let link: FakeMeetingLink;
let engine: FakeMeetingEngine;
let manager: MeetingManager;
let phases: string[];

const settle = () => vi.advanceTimersByTimeAsync(0);
const state = (): MeetingState => manager.getState();
const person = (id: string) => state().people.find((entry) => entry.id === id);

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  link = new FakeMeetingLink()
    .answer("joinMeeting", { status: "joined", meeting: meetingRecord() })
    .answer("meetingPublish", { session_id: "s-me", sdp: "publish answer" })
    .answer("meetingPull", { tracks: [], failed: [], requires_renegotiation: false });
  engine = new FakeMeetingEngine();
  manager = new MeetingManager({ engine, now: () => Date.now() });
  manager.useLink(link);
  phases = [];
  manager.subscribe((next) => {
    if (phases.at(-1) !== next.phase) phases.push(next.phase);
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function goLive(meeting: Meeting = meetingRecord()): Promise<void> {
  link.answer("joinMeeting", { status: "joined", meeting });
  await manager.join({ meetingId: meeting.id, myId: ME });
  await settle();
  expect(state().phase).toBe("live");
}

/** Someone else in the meeting publishes one microphone track, as session `s-<id>`. */
function publishMicOf(participantId: string): void {
  link.push("meeting.published", {
    meeting_id: MEETING_ID,
    participant_id: participantId,
    session_id: `s-${participantId}`,
    track_names: ["mic"],
  });
}

describe("joining", () => {
  it.each([
    ["an id", { meetingId: MEETING_ID, myId: ME }, { meeting_id: MEETING_ID }],
    ["a code", { code: "abc", myId: ME }, { code: "abc" }],
  ])("by %s asks the server, opens the devices, publishes and goes live", async (_name, request, params) => {
    await manager.join(request);
    await settle();
    expect(link.paramsOf("joinMeeting")).toEqual([params]);
    expect(phases).toEqual(["idle", "joining", "connecting", "live"]);
    expect(state()).toMatchObject({
      myId: ME,
      isHost: false,
      micOn: true,
      camOn: true,
      startedAt: Date.parse("2026-12-19T10:00:00.000Z"),
    });
    expect(state().people.map((entry) => entry.id)).toEqual([HOST]);
    expect(engine.asked[0]).toEqual({ audio: true, video: { width: { exact: 640 }, height: { exact: 480 } } });
  });

  it("is ignored while a meeting is going on", async () => {
    await goLive();
    await manager.join({ meetingId: "other", myId: ME });
    expect(link.paramsOf("joinMeeting")).toHaveLength(1);
  });

  it.each([
    [
      "a refusal with a reason",
      new RpcError({ code: 404, message: "gone", reason: "meeting_not_found" }),
      "RPC Error 404: gone",
      "meeting_not_found",
    ],
    ["an answer without a meeting", { status: "joined" }, NO_MEETING_TEXT, null],
  ])("ends in error on %s", async (_name, answer, error, errorReason) => {
    link.answer("joinMeeting", answer);
    await manager.join({ code: "abc", myId: ME });
    expect(state()).toMatchObject({ phase: "error", error, errorReason });
    expect(link.subscribed).toBe(0);
  });

  it("waits for admission and enters when admitted", async () => {
    link.answer("joinMeeting", { status: "waiting" });
    await manager.join({ code: "abc", myId: ME });
    expect(state().phase).toBe("waiting");
    link.push("meeting.admitted", { meeting: meetingRecord() });
    await settle();
    expect(phases).toEqual(["idle", "joining", "waiting", "connecting", "live"]);
  });

  it("is denied only while waiting", async () => {
    link.answer("joinMeeting", { status: "waiting" });
    await manager.join({ code: "abc", myId: ME });
    link.push("meeting.denied", {});
    expect(state().phase).toBe("denied");
    manager.dismiss();
    expect(state().phase).toBe("idle");
  });

  it("marks the host", async () => {
    await goLive(meetingRecord({ host_id: ME }));
    expect(state().isHost).toBe(true);
  });
});

describe("the own media", () => {
  const denied = () => new DOMException("no", "NotAllowedError");
  const missing = () => new DOMException("no camera", "OverconstrainedError");

  it.each([
    ["permission refused", [denied()], "error", PERMISSION_TEXT],
    ["no device at all", [missing(), missing()], "error", DEVICES_FAILED_TEXT],
  ])("%s: leaves the meeting on the server and fails", async (_name, answers, phase, error) => {
    engine.media.push(...answers);
    await manager.join({ meetingId: MEETING_ID, myId: ME });
    await settle();
    expect(state()).toMatchObject({ phase, error, localStream: null });
    expect(link.paramsOf("leaveMeeting")).toEqual([{ meeting_id: MEETING_ID }]);
    expect(link.paramsOf("meetingPublish")).toEqual([]);
  });

  it("goes live with the microphone alone when the camera cannot be opened", async () => {
    engine.media.push(missing(), deviceStream(["audio"]));
    await goLive();
    expect(engine.asked[1]).toEqual({ audio: true });
    expect(state().camOn).toBe(false);
    expect(link.paramsOf("meetingPublish")[0]).toMatchObject({ tracks: [{ mid: "0", track_name: "mic" }] });
  });

  it("stops the devices it opened when the meeting was left meanwhile", async () => {
    const stream = deviceStream();
    let open: () => void = () => {};
    engine.media.push(() => new Promise((resolve) => (open = () => resolve(stream))));
    void manager.join({ meetingId: MEETING_ID, myId: ME });
    await settle();
    await manager.leave();
    open();
    await settle();
    expect(stream.getTracks().map((track) => track.readyState)).toEqual(["ended", "ended"]);
    expect(engine.peers).toHaveLength(0);
    expect(state().phase).toBe("idle");
  });

  it("flips the microphone and camera, and tells the server both flags", async () => {
    await goLive();
    const stream = state().localStream!;
    manager.toggleMic();
    expect(stream.getAudioTracks()[0].enabled).toBe(false);
    manager.toggleCam();
    expect(stream.getVideoTracks()[0].enabled).toBe(false);
    expect(link.paramsOf("meetingSetMedia")).toEqual([
      { meeting_id: MEETING_ID, mic_on: false, cam_on: true },
      { meeting_id: MEETING_ID, mic_on: false, cam_on: false },
    ]);
    expect(state()).toMatchObject({ micOn: false, camOn: false });
  });
});

describe("publishing", () => {
  it("sends the offer with each track's mid and name, and applies the answer", async () => {
    await goLive(
      meetingRecord({
        ice_servers: [
          { urls: ["stun:a.example:3478", "https://x.example"] },
          { urls: ["turn:b.example"], username: "u", credential: "c" },
          { urls: ["ftp://c.example"] },
        ],
      }),
    );
    const peer = engine.peer;
    expect(peer.config).toEqual({
      bundlePolicy: "max-bundle",
      iceServers: [{ urls: ["stun:a.example:3478"] }, { urls: ["turn:b.example"], username: "u", credential: "c" }],
    });
    expect(link.paramsOf("meetingPublish")).toEqual([
      {
        meeting_id: MEETING_ID,
        sdp: "offer 0",
        tracks: [
          { mid: "0", track_name: "mic" },
          { mid: "1", track_name: "cam" },
        ],
      },
    ]);
    expect(peer.remote).toEqual([{ type: "answer", sdp: "publish answer" }]);
  });

  const vp8 = { mimeType: "video/VP8", clockRate: 90000 };
  const rtx = { mimeType: "video/rtx", clockRate: 90000 };
  const h264 = { mimeType: "video/H264", clockRate: 90000 };
  it.each([
    ["VP8 with retransmission first", [h264, vp8, rtx], [vp8, rtx]],
    ["nothing where VP8 is missing", [h264, rtx], null],
    ["nothing where the engine lists no codecs", null, null],
  ])("prefers %s on the camera", async (_name, codecs, expected) => {
    engine.codecs = codecs;
    await goLive();
    const [mic, cam] = engine.peer.transceivers;
    expect(cam.preferences).toEqual(expected);
    expect(mic.preferences).toBeNull();
  });

  it("goes on publishing when the codec order is refused", async () => {
    engine.codecs = [vp8];
    const original = engine.createPeer.bind(engine);
    engine.createPeer = (config) => {
      const peer = original(config);
      const add = peer.addSendOnly.bind(peer);
      peer.addSendOnly = async (track) => {
        const transceiver = await add(track);
        return Object.assign(transceiver, {
          setCodecPreferences: () => {
            throw new DOMException("no", "InvalidModificationError");
          },
        });
      };
      return peer;
    };
    await goLive();
    expect(console.warn).toHaveBeenCalledWith("[meeting] setCodecPreferences", expect.any(DOMException));
  });

  it("leaves the meeting on the server and fails when the publish is refused", async () => {
    link.answer("meetingPublish", new Error("sfu down"));
    await manager.join({ meetingId: MEETING_ID, myId: ME });
    await settle();
    expect(state()).toMatchObject({ phase: "error", error: "sfu down", localStream: null });
    expect(link.paramsOf("leaveMeeting")).toEqual([{ meeting_id: MEETING_ID }]);
    expect(engine.peer.closed).toBe(true);
  });

  it("fails a live meeting whose connection is lost, and leaves it on the server", async () => {
    await goLive();
    engine.peer.changeState("failed");
    await settle();
    expect(state()).toMatchObject({ phase: "error", error: CONNECTION_LOST_TEXT });
    expect(link.paramsOf("leaveMeeting")).toEqual([{ meeting_id: MEETING_ID }]);
  });
});

describe("pulling", () => {
  const hostTracks = [
    { session_id: "s-host", track_name: "mic" },
    { session_id: "s-host", track_name: "cam" },
  ];

  it("pulls every other participant who published, once the own publish is done", async () => {
    const meeting = meetingRecord({
      participants: [
        participant(HOST, { session_id: "s-host" }),
        participant(ME, { session_id: "s-me" }),
        participant("c"),
      ],
    });
    await goLive(meeting);
    const order = link.calls.map((call) => call.method);
    expect(order.indexOf("meetingPublish")).toBeLessThan(order.indexOf("meetingPull"));
    expect(link.paramsOf("meetingPull")).toEqual([{ meeting_id: MEETING_ID, tracks: hostTracks }]);
  });

  it("binds a track that arrived before the pull answer mapped its mid", async () => {
    const audio = new ShellMediaTrack("audio");
    let answer: (value: unknown) => void = () => {};
    link.answerOnce("meetingPull", () => new Promise((resolve) => (answer = resolve)));
    await goLive();
    engine.peer.receive(audio, "5");
    expect(person(HOST)?.stream).toBeNull();
    answer({
      tracks: [{ mid: "5", session_id: "s-host", track_name: "mic" }],
      failed: [],
      requires_renegotiation: false,
    });
    await settle();
    expect(person(HOST)?.stream?.getTracks()).toEqual([audio]);
  });

  it("binds a track whose owner the roster lists only later", async () => {
    link.answerOnce("meetingPull", {});
    await goLive();
    link.push("meeting.published", { meeting_id: MEETING_ID, participant_id: "late", session_id: "s-late" });
    link.answerOnce("meetingPull", { tracks: [{ mid: "7", session_id: "s-late", track_name: "cam" }] });
    await settle();
    const video = new ShellMediaTrack("video");
    engine.peer.receive(video, "7");
    expect(person("late")).toBeUndefined();
    link.push("meeting.joined", {
      meeting_id: MEETING_ID,
      participants: [participant(HOST), participant(ME), participant("late", { session_id: "s-late" })],
    });
    expect(person("late")?.stream?.getTracks()).toEqual([video]);
  });

  it("answers the unit's renegotiation offer", async () => {
    link.answerOnce("meetingPull", { tracks: [], requires_renegotiation: true, sdp: "pull offer" });
    await goLive();
    expect(engine.peer.remote.at(-1)).toEqual({ type: "offer", sdp: "pull offer" });
    expect(link.paramsOf("meetingRenegotiate")).toEqual([{ meeting_id: MEETING_ID, sdp: "answer 1" }]);
  });

  it("skips a pull of a session nobody owns", async () => {
    await goLive();
    link.push("meeting.left", { meeting_id: MEETING_ID, participant_id: HOST });
    link.push("meeting.published", { meeting_id: MEETING_ID, participant_id: ME, session_id: "s-me" });
    await settle();
    expect(link.paramsOf("meetingPull")).toHaveLength(1);
  });

  it("runs one pull at a time", async () => {
    let answer: (value: unknown) => void = () => {};
    link.answerOnce("meetingPull", () => new Promise((resolve) => (answer = resolve)));
    await goLive();
    publishMicOf("b");
    await settle();
    expect(link.paramsOf("meetingPull")).toHaveLength(1);
    answer({});
    await settle();
    expect(link.paramsOf("meetingPull")).toEqual([
      { meeting_id: MEETING_ID, tracks: hostTracks },
      { meeting_id: MEETING_ID, tracks: [{ session_id: "s-b", track_name: "mic" }] },
    ]);
  });

  it("goes on with the next pull when one fails midway", async () => {
    link.answerOnce("meetingPull", { requires_renegotiation: true, sdp: "pull offer" });
    link.answerOnce("meetingRenegotiate", new Error("stale offer"));
    await goLive();
    publishMicOf("b");
    await settle();
    expect(link.paramsOf("meetingPull")).toHaveLength(2);
    expect(console.error).toHaveBeenCalledWith("[meeting] task failed", expect.any(Error));
  });

  it("tries a failing pull 21 times in all, waiting 600, 1200, 2000, 4000 and then 7000 ms", async () => {
    link.answer("meetingPull", new Error("busy"));
    await goLive();
    const pulls = () => link.paramsOf("meetingPull").length;
    for (let attempt = 0; attempt < 20; attempt++) {
      expect(pulls()).toBe(attempt + 1);
      const delay = PULL_RETRY_DELAYS_MS[Math.min(attempt, 4)];
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(pulls()).toBe(attempt + 1);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(pulls()).toBe(21);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(pulls()).toBe(21);
  });

  it.each([
    ["a track the unit has not got yet", "not_found_track_error", true],
    ["an empty track", "empty_track_error", true],
    ["an entry without a code", undefined, true],
    ["any other code", "bad_request", false],
  ])("retries %s alone", async (_name, code, retried) => {
    link.answerOnce("meetingPull", {
      tracks: [{ mid: "0", session_id: "s-host", track_name: "mic" }],
      failed: [{ session_id: "s-host", track_name: "cam", error_code: code }],
    });
    await goLive();
    await vi.advanceTimersByTimeAsync(PULL_RETRY_DELAYS_MS[0]);
    expect(link.paramsOf("meetingPull").slice(1)).toEqual(
      retried ? [{ meeting_id: MEETING_ID, tracks: [{ session_id: "s-host", track_name: "cam" }] }] : [],
    );
  });

  it("drops its retries when the meeting is left", async () => {
    link.answer("meetingPull", new Error("busy"));
    await goLive();
    await manager.leave();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(link.paramsOf("meetingPull")).toHaveLength(1);
  });
});

describe("the roster", () => {
  it("adds, renames, keeps and removes people as the server lists them", async () => {
    await goLive();
    const joined = (participants: MeetingParticipant[]) =>
      link.push("meeting.joined", { meeting_id: MEETING_ID, participants });
    joined([participant(HOST, { display_name: "Hana" }), participant(ME), participant("b", { display_name: "" })]);
    expect(state().people.map((entry) => [entry.id, entry.name])).toEqual([
      [HOST, "Hana"],
      ["b", UNNAMED_PARTICIPANT],
    ]);
    joined([participant(HOST, { display_name: "", cam_on: false }), participant(ME)]);
    expect(state().people).toMatchObject([{ id: HOST, name: "Hana", camOn: false, micOn: true }]);
  });

  it("forgets the tracks of someone who left", async () => {
    link.answerOnce("meetingPull", { tracks: [{ mid: "3", session_id: "s-host", track_name: "mic" }] });
    await goLive();
    link.push("meeting.left", { meeting_id: MEETING_ID, participant_id: HOST });
    expect(state().people).toEqual([]);
    link.push("meeting.joined", { meeting_id: MEETING_ID, participants: [participant(HOST), participant(ME)] });
    engine.peer.receive(new ShellMediaTrack("audio"), "3");
    expect(person(HOST)?.stream).toBeNull();
  });

  it("follows the media flags", async () => {
    await goLive();
    link.push("meeting.media", { meeting_id: MEETING_ID, participant_id: HOST, mic_on: false });
    expect(person(HOST)).toMatchObject({ micOn: false, camOn: true });
  });

  it("empties a republishing participant's tile and pulls the new session", async () => {
    link.answerOnce("meetingPull", { tracks: [{ mid: "3", session_id: "s-host", track_name: "mic" }] });
    await goLive();
    engine.peer.receive(new ShellMediaTrack("audio"), "3");
    expect(person(HOST)?.stream).not.toBeNull();
    link.push("meeting.published", { meeting_id: MEETING_ID, participant_id: HOST, session_id: "s-host-2" });
    expect(person(HOST)?.stream).toBeNull();
    await settle();
    expect(link.paramsOf("meetingPull").at(-1)).toEqual({
      meeting_id: MEETING_ID,
      tracks: [
        { session_id: "s-host-2", track_name: "mic" },
        { session_id: "s-host-2", track_name: "cam" },
      ],
    });
  });

  it("ignores pushes of other meetings and malformed ones", async () => {
    await goLive();
    const before = state();
    link.push("meeting.left", { meeting_id: "other", participant_id: HOST });
    link.push("meeting.left", { meeting_id: MEETING_ID });
    link.push("meeting.joined", null);
    link.push("meeting.admitted", { meeting: meetingRecord({ id: "other" }) });
    expect(state()).toBe(before);
  });

  it("keeps the host's waiting list and removes whoever was answered", async () => {
    await goLive(meetingRecord({ host_id: ME }));
    link.push("meeting.join_request", { meeting_id: MEETING_ID, pending: [participant("g1"), participant("g2")] });
    link.answer("admitToMeeting", new Error("offline"));
    await manager.admit("g1", true);
    expect(link.paramsOf("admitToMeeting")).toEqual([{ meeting_id: MEETING_ID, participant_id: "g1", admit: true }]);
    expect(state().pending.map((entry) => entry.id)).toEqual(["g2"]);
    link.push("meeting.pending_changed", { meeting_id: MEETING_ID });
    expect(state().pending).toEqual([]);
  });

  it("invites only into a current meeting, and only someone", async () => {
    await manager.invite(["x"]);
    await goLive();
    await manager.invite([]);
    await manager.invite(["x", "y"]);
    expect(link.paramsOf("inviteToMeeting")).toEqual([{ meeting_id: MEETING_ID, user_ids: ["x", "y"] }]);
  });
});

describe("speaking", () => {
  async function liveWithHostAudio(): Promise<ShellMediaTrack> {
    link.answerOnce("meetingPull", { tracks: [{ mid: "3", session_id: "s-host", track_name: "mic" }] });
    await goLive();
    const audio = new ShellMediaTrack("audio");
    engine.peer.receive(audio, "3");
    return audio;
  }

  it("lights a speaker from the engine's level and holds it 900 ms after the last loud window", async () => {
    const audio = await liveWithHostAudio();
    audio.receiveLevel(0.2);
    await vi.advanceTimersByTimeAsync(200);
    expect(person(HOST)?.speaking).toBe(true);
    audio.receiveLevel(0.01);
    await vi.advanceTimersByTimeAsync(800);
    expect(person(HOST)?.speaking).toBe(true);
    await vi.advanceTimersByTimeAsync(200);
    expect(person(HOST)?.speaking).toBe(false);
  });

  it("lights the own indicator only while the microphone is on", async () => {
    await goLive();
    const own = state().localStream!.getAudioTracks()[0] as ShellMediaTrack;
    own.receiveLevel(0.3);
    await vi.advanceTimersByTimeAsync(200);
    expect(state().mySpeaking).toBe(true);
    manager.toggleMic();
    await vi.advanceTimersByTimeAsync(200);
    expect(state().mySpeaking).toBe(false);
  });

  it("publishes only when a flag changed", async () => {
    await liveWithHostAudio();
    const seen: MeetingState[] = [];
    manager.subscribe((next) => seen.push(next));
    await vi.advanceTimersByTimeAsync(2000);
    expect(seen).toHaveLength(1);
  });

  it("skips ticks while the audio context is suspended, asking it to resume", async () => {
    const audio = new FakeAudio();
    engine.audio = audio;
    // A browser-side track: read through an analyser.
    const browserTrack = { kind: "audio", enabled: true, stop() {} } as unknown as MediaStreamTrack;
    const browserStream = {
      getTracks: () => [browserTrack],
      getAudioTracks: () => [browserTrack],
      getVideoTracks: () => [],
    } as unknown as MediaStream;
    engine.media.push(browserStream);
    await goLive();
    // The first tick makes the analyser.
    await vi.advanceTimersByTimeAsync(200);
    expect(audio.analysed).toEqual([browserStream]);
    audio.levels.set(browserStream, 0.5);
    audio.running = false;
    await vi.advanceTimersByTimeAsync(200);
    expect(state().mySpeaking).toBe(false);
    expect(audio.resumes).toBeGreaterThan(0);
    audio.running = true;
    await vi.advanceTimersByTimeAsync(200);
    expect(state().mySpeaking).toBe(true);
    await manager.leave();
    expect(audio.closed).toBe(true);
  });
});

describe("leaving and ending", () => {
  it("leaves a live meeting: everything closed, the server told", async () => {
    await goLive();
    const stream = state().localStream!;
    await manager.leave();
    expect(state()).toMatchObject({ phase: "idle", meeting: null, localStream: null, people: [] });
    expect(stream.getTracks().every((track) => track.readyState === "ended")).toBe(true);
    expect(engine.peer.closed).toBe(true);
    expect(link.paramsOf("leaveMeeting")).toEqual([{ meeting_id: MEETING_ID }]);
    expect(link.subscribed).toBe(0);
  });

  it.each([
    [
      "by id: the server is told",
      { meetingId: MEETING_ID, myId: ME },
      { status: "waiting" },
      [{ meeting_id: MEETING_ID }],
    ],
    [
      "by code, the answer naming it",
      { code: "abc", myId: ME },
      { status: "waiting", meeting: { id: "m-2" } },
      [{ meeting_id: "m-2" }],
    ],
    ["by code, nothing known", { code: "abc", myId: ME }, { status: "waiting" }, []],
  ])("cancels a wait %s", async (_name, request, answer, leaves) => {
    link.answer("joinMeeting", answer);
    await manager.join(request);
    await manager.leave();
    expect(state().phase).toBe("idle");
    expect(link.paramsOf("leaveMeeting")).toEqual(leaves);
  });

  it("leaves a meeting whose join was answered after the user gave up", async () => {
    let answer: (value: unknown) => void = () => {};
    link.answer("joinMeeting", () => new Promise((resolve) => (answer = resolve)));
    void manager.join({ code: "abc", myId: ME });
    await manager.leave();
    answer({ status: "joined", meeting: meetingRecord() });
    await settle();
    expect(state().phase).toBe("idle");
    expect(link.paramsOf("leaveMeeting")).toEqual([{ meeting_id: MEETING_ID }]);
    expect(engine.asked).toEqual([]);
  });

  it("ends when the server ends the meeting", async () => {
    await goLive();
    link.push("meeting.ended", { meeting_id: MEETING_ID, reason: "host_left" });
    expect(state()).toMatchObject({ phase: "ended", endReason: "host_left", localStream: null });
    expect(engine.peer.closed).toBe(true);
    manager.dismiss();
    expect(state()).toMatchObject({ phase: "idle", endReason: null, meeting: null });
  });
});

describe("reconciling after a reconnect", () => {
  it.each([
    ["the server has no meeting", { status: "" }],
    ["the server has another meeting", { status: "active", meeting: { id: "other" } }],
  ])("ends a live meeting when %s", async (_name, answer) => {
    await goLive();
    link.answer("getActiveMeeting", answer);
    await manager.reconcileOnReconnect();
    expect(state()).toMatchObject({ phase: "ended", endReason: null });
  });

  it("keeps a live meeting the server still has", async () => {
    await goLive();
    link.answer("getActiveMeeting", { status: "active", meeting: { id: MEETING_ID } });
    await manager.reconcileOnReconnect();
    expect(state().phase).toBe("live");
  });

  it.each([
    ["on this device: left", { status: "active", meeting: { id: "ghost" } }, [{ meeting_id: "ghost" }]],
    [
      "on this device, same_device missing: left",
      { status: "active", meeting: { id: "ghost" }, same_device: undefined },
      [{ meeting_id: "ghost" }],
    ],
    ["on another device: kept", { status: "active", meeting: { id: "ghost" }, same_device: false }, []],
    ["with no id: nothing to leave", { status: "active" }, []],
  ])("an idle client the server counts in a meeting %s", async (_name, answer, leaves) => {
    link.answer("getActiveMeeting", answer);
    await manager.reconcileOnReconnect();
    expect(link.paramsOf("leaveMeeting")).toEqual(leaves);
    expect(state().phase).toBe("idle");
  });

  it("does nothing when the check fails", async () => {
    await goLive();
    link.answer("getActiveMeeting", new Error("Disconnected"));
    await manager.reconcileOnReconnect();
    expect(state().phase).toBe("live");
  });

  it("ignores an answer that a join overtook", async () => {
    let answer: (value: unknown) => void = () => {};
    link.answer("getActiveMeeting", () => new Promise((resolve) => (answer = resolve)));
    const reconciling = manager.reconcileOnReconnect();
    await goLive();
    answer({ status: "" });
    await reconciling;
    expect(state().phase).toBe("live");
  });
});

describe("the audio output", () => {
  it("tells the connection playing remote voices of every choice, and a later meeting's of the last one", async () => {
    await goLive();
    manager.setSinkId("usb");
    manager.setSinkId("");
    expect(engine.peer.outputs).toEqual(["usb", ""]);
    manager.setSinkId("usb");
    await manager.leave();
    await settle();

    await goLive();
    expect(engine.peers).toHaveLength(2);
    expect(engine.peer.outputs).toEqual(["usb"]);
    expect(state().sinkId).toBe("usb");
  });

  it("leaves a new connection on the default output while nothing was chosen", async () => {
    await goLive();
    expect(engine.peer.outputs).toEqual([]);
  });
});
