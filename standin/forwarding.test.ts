// The meeting forwarding unit on the API stand-in, driven by werift peers as
// participants: publishing, pulling with renegotiation, RTP reaching the
// puller, key-frame requests, failed entries, refusals, and tear-down.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import type { MeetingRow } from "./world/meetings.ts";
import { MeetingPeer } from "./testing/meetingPeer.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError } from "./testing/socketClient.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
let standins: Standins;
const sockets = new Map<string, TestSocket>();
let peers: MeetingPeer[] = [];
let row: MeetingRow;

function meeting(present: string[]): MeetingRow {
  const created = standins.world.meetings.add({
    tenant_id: SEED.tenant,
    title: "Forwarding",
    host_id: alice,
    max_participants: 10,
    created_at: standins.world.now(),
  });
  for (const userId of present) created.present.add(userId);
  return created;
}

function peerOf(userId: string, meetingRow = row): MeetingPeer {
  const socket = sockets.get(userId);
  if (socket === undefined) throw new Error("no socket");
  const peer = new MeetingPeer(socket, meetingRow.id);
  peers.push(peer);
  return peer;
}

async function refusal(run: Promise<unknown>): Promise<string | undefined> {
  try {
    await run;
  } catch (error) {
    if (error instanceof RpcAnswerError) return error.body.reason;
    throw error;
  }
  return "answered";
}

async function control(method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const res = await fetch(`${standins.urls.control}${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  expect(res.status).toBe(200);
  return (await res.json()) as Record<string, unknown>;
}

beforeAll(async () => {
  standins = await startStandins({ ports: { auth: 0, api: 0, storage: 0, objects: 0, site: 0, control: 0 } });
  for (const userId of [alice, bob, carol]) sockets.set(userId, await connectAs(standins, userId));
});

afterAll(async () => {
  for (const socket of sockets.values()) socket.close();
  await standins.stop();
});

beforeEach(() => {
  row = meeting([alice, bob, carol]);
  for (const socket of sockets.values()) socket.pushes.length = 0;
});

afterEach(async () => {
  await Promise.all(peers.map((peer) => peer.close()));
  peers = [];
  standins.world.meetings.media.meetingEnded(row.id);
  standins.control.clearMeetingPullFaults();
});

describe("publishing", () => {
  it("answers the offer, stores the session and tells the others", async () => {
    const sessionId = await peerOf(alice).publish("alice");
    expect(row.sessions.get(alice)).toEqual({ session_id: sessionId, track_names: ["mic", "cam"] });
    for (const userId of [bob, carol]) {
      const push = await sockets.get(userId)?.push("meeting.published");
      expect(push?.payload).toEqual({
        meeting_id: row.id,
        participant_id: alice,
        session_id: sessionId,
        track_names: ["mic", "cam"],
      });
    }
    expect(sockets.get(alice)?.pushesOf("meeting.published")).toEqual([]);
  });

  it("replaces an earlier session when the participant publishes again", async () => {
    const first = await peerOf(alice).publish("first");
    const second = await peerOf(alice).publish("second", ["mic"]);
    expect(second).not.toBe(first);
    expect(row.sessions.get(alice)).toEqual({ session_id: second, track_names: ["mic"] });
    await peerOf(bob).publish("bob", ["mic"]);
    const answer = await peers[2]?.pull([
      { session_id: first, track_name: "mic" },
      { session_id: second, track_name: "mic" },
      { session_id: second, track_name: "cam" },
    ]);
    expect(answer?.tracks?.map((track) => track.session_id)).toEqual([second]);
    expect(answer?.failed).toEqual([
      { session_id: first, track_name: "mic", error_code: "not_found_track_error" },
      { session_id: second, track_name: "cam", error_code: "not_found_track_error" },
    ]);
  });
});

describe("pulling", () => {
  it("forwards the publisher's packets on the sections it offers, and asks for a key frame", async () => {
    const alicePeer = peerOf(alice);
    const sessionId = await alicePeer.publish("alice");
    const bobPeer = peerOf(bob);
    await bobPeer.publish("bob", ["mic"]);
    const answer = await bobPeer.pull([
      { session_id: sessionId, track_name: "mic" },
      { session_id: sessionId, track_name: "cam" },
    ]);
    expect(answer.requires_renegotiation).toBe(true);
    expect(answer.failed).toEqual([]);
    const mids = new Map(answer.tracks?.map((track) => [track.track_name, track.mid]));
    expect(answer.tracks?.map((track) => [track.session_id, track.track_name])).toEqual([
      [sessionId, "mic"],
      [sessionId, "cam"],
    ]);
    expect(await bobPeer.receivedOn(mids.get("mic") ?? "", "alice:mic:")).toMatch(/^alice:mic:\d+$/);
    expect(await bobPeer.receivedOn(mids.get("cam") ?? "", "alice:cam:")).toMatch(/^alice:cam:\d+$/);
    expect(bobPeer.payloadsOn(mids.get("mic") ?? "").every((text) => text.startsWith("alice:mic:"))).toBe(true);
    await expect.poll(() => alicePeer.keyFrameRequests).toBeGreaterThan(0);
  });

  it("answers a track pulled before with its section again, without renegotiating", async () => {
    const sessionId = await peerOf(alice).publish("alice");
    const bobPeer = peerOf(bob);
    await bobPeer.publish("bob", ["mic"]);
    const first = await bobPeer.pull([{ session_id: sessionId, track_name: "cam" }]);
    const again = await bobPeer.pull([{ session_id: sessionId, track_name: "cam" }]);
    expect(again).toEqual({ tracks: first.tracks, failed: [], requires_renegotiation: false });
  });

  it("offers to two pullers of one publisher alike", async () => {
    const sessionId = await peerOf(alice).publish("alice", ["mic"]);
    for (const userId of [bob, carol]) {
      const peer = peerOf(userId);
      await peer.publish(userId, ["mic"]);
      const answer = await peer.pull([{ session_id: sessionId, track_name: "mic" }]);
      expect(await peer.receivedOn(answer.tracks?.[0]?.mid ?? "", "alice:mic:")).toBeTruthy();
    }
  });
});

describe("failed entries", () => {
  it("fails what is unknown and what the control route names, and runs the rest", async () => {
    const sessionId = await peerOf(alice).publish("alice");
    const bobPeer = peerOf(bob);
    await bobPeer.publish("bob", ["mic"]);
    await control("POST", "/meetings/pulls/fail", { error_code: "empty_track_error", track_name: "cam" });
    const both = [
      { session_id: sessionId, track_name: "mic" },
      { session_id: sessionId, track_name: "cam" },
    ];
    const faulted = await bobPeer.pull([...both, { session_id: "no-such-session", track_name: "mic" }]);
    expect(faulted.tracks?.map((track) => track.track_name)).toEqual(["mic"]);
    expect(faulted.failed).toEqual([
      { session_id: sessionId, track_name: "cam", error_code: "empty_track_error" },
      { session_id: "no-such-session", track_name: "mic", error_code: "not_found_track_error" },
    ]);
    // The rule was for one pull only.
    const next = await bobPeer.pull(both);
    expect(next.failed).toEqual([]);
    expect(next.tracks?.map((track) => track.track_name)).toEqual(["mic", "cam"]);
  });

  it("limits a rule to its user and its number of pulls", async () => {
    const sessionId = await peerOf(alice).publish("alice", ["mic"]);
    const [bobPeer, carolPeer] = [peerOf(bob), peerOf(carol)];
    await bobPeer.publish("bob", ["mic"]);
    await carolPeer.publish("carol", ["mic"]);
    standins.control.failMeetingPulls({ errorCode: "some_other_error", times: 2, userId: carol });
    const mic = [{ session_id: sessionId, track_name: "mic" }];
    expect((await bobPeer.pull(mic)).failed).toEqual([]);
    const codes = [];
    for (let i = 0; i < 3; i++) codes.push((await carolPeer.pull(mic)).failed?.map((entry) => entry.error_code));
    expect(codes).toEqual([["some_other_error"], ["some_other_error"], []]);
  });
});

describe("refusals", () => {
  it.each([
    ["a pull before publishing", "not_published", async () => peerOf(bob).pull([])],
    [
      "an answer before publishing",
      "not_published",
      () => sockets.get(bob)?.request("meetingRenegotiate", { meeting_id: row.id, sdp: "v=0" }),
    ],
    [
      "an answer with no offer out",
      "no_renegotiation",
      async () => {
        const peer = peerOf(bob);
        await peer.publish("bob", ["mic"]);
        return sockets
          .get(bob)
          ?.request("meetingRenegotiate", { meeting_id: row.id, sdp: peer.pc.localDescription?.sdp });
      },
    ],
    [
      "an offer that is no SDP",
      "invalid_params",
      () =>
        sockets.get(bob)?.request("meetingPublish", {
          meeting_id: row.id,
          sdp: "not sdp",
          tracks: [{ mid: "0", track_name: "mic" }],
        }),
    ],
    [
      "a track on a section the offer lacks",
      "invalid_params",
      async () => {
        const peer = peerOf(bob);
        peer.pc.addTransceiver("audio", { direction: "sendonly" });
        await peer.pc.setLocalDescription(await peer.pc.createOffer());
        return sockets.get(bob)?.request("meetingPublish", {
          meeting_id: row.id,
          sdp: peer.pc.localDescription?.sdp,
          tracks: [{ mid: "0", track_name: "cam" }],
        });
      },
    ],
    [
      "a track named twice",
      "invalid_params",
      () =>
        sockets.get(bob)?.request("meetingPublish", {
          meeting_id: row.id,
          sdp: "v=0",
          tracks: [
            { mid: "0", track_name: "mic" },
            { mid: "1", track_name: "mic" },
          ],
        }),
    ],
  ])("refuses %s", async (_name, reason, run) => {
    expect(await refusal(Promise.resolve(run()))).toBe(reason);
  });

  it("refuses someone not in the meeting and a meeting that ended", async () => {
    const elsewhere = meeting([alice]);
    const ended = meeting([bob]);
    ended.ended_at = standins.world.now();
    for (const target of [elsewhere, ended]) {
      const reason = await refusal(peerOf(bob, target).publish("bob"));
      expect(reason).toBe(target === ended ? "meeting_not_found" : "forbidden");
    }
  });
});

describe("tear-down", () => {
  it("drops what a leaving participant published and pulled", async () => {
    const aliceSession = await peerOf(alice).publish("alice");
    const bobPeer = peerOf(bob);
    const bobSession = await bobPeer.publish("bob", ["mic"]);
    await bobPeer.pull([{ session_id: aliceSession, track_name: "mic" }]);
    expect(standins.world.meetings.media).toBeDefined();
    standins.world.meetings.media.participantLeft(row.id, alice);
    const view = standins.control.meetingMedia(row.id);
    expect(view.map((entry) => [entry.userId, entry.sessionId, entry.pulled])).toEqual([[bob, bobSession, []]]);
    const after = await bobPeer.pull([{ session_id: aliceSession, track_name: "mic" }]);
    expect(after.failed?.map((entry) => entry.error_code)).toEqual(["not_found_track_error"]);
  });

  it("cuts a participant's media through the control route and ends all of it with the meeting", async () => {
    await peerOf(alice).publish("alice");
    await peerOf(bob).publish("bob", ["mic"]);
    expect(await control("POST", "/meetings/media/cut", { meeting_id: row.id, user_id: alice })).toEqual({ cut: true });
    expect(await control("POST", "/meetings/media/cut", { meeting_id: row.id, user_id: alice })).toEqual({
      cut: false,
    });
    const listed = await control("GET", `/meetings/media?meeting_id=${row.id}`);
    expect((listed.participants as { userId: string }[]).map((entry) => entry.userId)).toEqual([bob]);
    expect(await refusal(peers[1]?.pull([]) ?? Promise.resolve())).toBe("answered");
    standins.world.meetings.media.meetingEnded(row.id);
    expect(standins.control.meetingMedia(row.id)).toEqual([]);
    expect(await refusal(peers[1]?.pull([]) ?? Promise.resolve())).toBe("not_published");
  });
});
