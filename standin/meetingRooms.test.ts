// Who is in a meeting on the API stand-in: entering at once or waiting for
// the host, admission and refusal, the roster and media flags the present
// hear, leaving and the host ending it, and what a reconnecting client is
// told. The forwarding unit is played by a recording port.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";
import type { MeetingRow } from "./world/meetings.ts";

const { alice, bob, carol, dave } = SEED.users;
const UNKNOWN = "99999999-9999-4999-8999-999999999999";
let standins: Standins;
const open: TestSocket[] = [];
let mediaCalls: string[] = [];

interface Participant {
  id: string;
  display_name: string;
  session_id: string;
  mic_on: boolean;
  cam_on: boolean;
}
interface MeetingView {
  id: string;
  code: string;
  code_display: string;
  participants: Participant[];
  pending: Participant[];
}

async function socketOf(userId: string, deviceId = `${userId}-desk`): Promise<TestSocket> {
  const socket = await connectAs(standins, userId, { device_id: deviceId });
  open.push(socket);
  return socket;
}

function ids(people: { id: string }[] | undefined): string[] {
  return (people ?? []).map((person) => person.id);
}

/** Alice's personal meeting with Bob invited, Alice already in it. */
async function alicesMeeting(host: TestSocket): Promise<MeetingView> {
  const created = await host.request("createMeeting", { title: "Catch-up", tenant_id: "", user_ids: [bob] });
  const { meeting } = (await host.request("joinMeeting", {
    meeting_id: (created.meeting as MeetingView).id,
  })) as { meeting: MeetingView };
  return meeting;
}

function rowOf(meeting: MeetingView): MeetingRow {
  const row = standins.world.meetings.rows.get(meeting.id);
  if (row === undefined) throw new Error("no such meeting row");
  return row;
}

async function join(
  socket: TestSocket,
  params: Record<string, unknown>,
): Promise<{ status: string; meeting?: MeetingView }> {
  return (await socket.request("joinMeeting", params)) as { status: string; meeting?: MeetingView };
}

beforeAll(async () => {
  standins = await startStandins();
});
beforeEach(() => {
  // Each case starts with nobody in a meeting, whatever the last one left behind.
  for (const row of standins.world.meetings.rows.values()) {
    row.ended_at ??= standins.world.now();
    row.present.clear();
    row.pending.clear();
  }
  mediaCalls = [];
  standins.world.meetings.media = {
    participantLeft: (meetingId, userId) => mediaCalls.push(`left ${meetingId} ${userId}`),
    meetingEnded: (meetingId) => mediaCalls.push(`ended ${meetingId}`),
  };
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
});
afterAll(() => standins.stop());

describe("entering", () => {
  it("seats the host and an invitee at once; the present hear the roster", async () => {
    const [host, guest] = [await socketOf(alice), await socketOf(bob)];
    const meeting = await alicesMeeting(host);
    expect(ids(meeting.participants)).toEqual([alice]);

    const joined = await join(guest, { meeting_id: meeting.id });
    expect(joined.status).toBe("joined");
    expect(joined.meeting?.participants).toEqual([
      { id: alice, display_name: "Alice", avatar_url: null, guest: false, session_id: "", mic_on: true, cam_on: true },
      expect.objectContaining({ id: bob, display_name: "Bob" }),
    ]);
    const heard = await host.push("meeting.joined");
    expect(heard.payload.meeting_id).toBe(meeting.id);
    expect(ids(heard.payload.participants as Participant[])).toEqual([alice, bob]);
    expect(guest.pushesOf("meeting.joined")).toEqual([]);
  });

  it("lets any member of the workspace in at once", async () => {
    const host = await socketOf(alice);
    const created = await host.request("createMeeting", { title: "", tenant_id: SEED.tenant, user_ids: [] });
    const meeting = created.meeting as MeetingView;
    expect((await join(await socketOf(carol), { code: meeting.code })).status).toBe("joined");
  });

  it("makes anyone else wait, tells the host, and shows the waiting list to the host alone", async () => {
    const [host, invitee, stranger] = [await socketOf(alice), await socketOf(bob), await socketOf(carol)];
    const meeting = await alicesMeeting(host);
    await join(invitee, { meeting_id: meeting.id });

    // The code as shown, typed in lower case.
    expect(await join(stranger, { code: meeting.code_display.toLowerCase() })).toEqual({
      status: "waiting",
      meeting: { id: meeting.id },
    });
    const request = await host.push("meeting.join_request");
    expect(request.payload.meeting_id).toBe(meeting.id);
    expect(ids(request.payload.pending as Participant[])).toEqual([carol]);
    expect(await stranger.request("getActiveMeeting")).toEqual({ status: "waiting" });

    const hostView = (await host.request("getActiveMeeting")).meeting as MeetingView;
    const inviteeView = (await invitee.request("getActiveMeeting")).meeting as MeetingView;
    expect([ids(hostView.pending), ids(inviteeView.pending)]).toEqual([[carol], []]);
    expect(ids(hostView.participants)).toEqual([alice, bob]);
  });

  it.each([
    ["an unknown meeting id", { meeting_id: UNKNOWN }, 404, "meeting_not_found"],
    ["an unknown code", { code: "ZZZZZZ" }, 404, "meeting_not_found"],
    ["neither id nor code", {}, 400, "invalid_params"],
  ])("refuses %s", async (_name, params, code, reason) => {
    await expect(join(await socketOf(bob), params)).rejects.toMatchObject({ body: { code, reason } });
  });

  it("refuses an ended meeting, a full one, and a second device of someone already in it", async () => {
    const [host, guest] = [await socketOf(alice), await socketOf(bob)];
    const meeting = await alicesMeeting(host);
    const laptop = await socketOf(alice, "alice-laptop");
    await expect(join(laptop, { meeting_id: meeting.id })).rejects.toMatchObject({
      body: { reason: "meeting_other_device" },
    });

    rowOf(meeting).max_participants = 1;
    await expect(join(guest, { meeting_id: meeting.id })).rejects.toMatchObject({ body: { reason: "meeting_full" } });
    await expect(join(await socketOf(carol), { code: meeting.code })).rejects.toMatchObject({
      body: { reason: "meeting_full" },
    });

    standins.control.endMeeting(meeting.id);
    await expect(join(guest, { meeting_id: meeting.id })).rejects.toMatchObject({
      body: { reason: "meeting_not_found" },
    });
    await expect(join(guest, { code: meeting.code })).rejects.toMatchObject({ body: { reason: "meeting_not_found" } });
  });

  it("moves someone into another meeting from the device they are in one on, and from no other", async () => {
    const [host, guest] = [await socketOf(alice), await socketOf(bob)];
    const first = await alicesMeeting(host);
    await join(guest, { meeting_id: first.id });
    const created = await guest.request("createMeeting", { title: "", tenant_id: "", user_ids: [] });
    const second = created.meeting as MeetingView;
    await expect(join(await socketOf(bob, "bob-laptop"), { meeting_id: second.id })).rejects.toMatchObject({
      body: { reason: "meeting_other_device" },
    });
    expect((await join(guest, { meeting_id: second.id })).status).toBe("joined");
    expect((await host.push("meeting.left")).payload).toEqual({ meeting_id: first.id, participant_id: bob });
    expect(mediaCalls).toEqual([`left ${first.id} ${bob}`]);
  });

  it("starts someone coming back from the same device afresh, their old forwarding torn down", async () => {
    const host = await socketOf(alice);
    const meeting = await alicesMeeting(host);
    rowOf(meeting).sessions.set(alice, { session_id: "s-old", track_names: ["mic", "cam"] });
    const again = await join(await socketOf(alice), { meeting_id: meeting.id });
    expect(again.meeting?.participants).toEqual([expect.objectContaining({ id: alice, session_id: "" })]);
    expect(mediaCalls).toEqual([`left ${meeting.id} ${alice}`]);
  });
});

describe("admission", () => {
  it("admits: the guest gets the meeting, the host the shorter list, the present the roster", async () => {
    const [host, invitee, stranger] = [await socketOf(alice), await socketOf(bob), await socketOf(carol)];
    const meeting = await alicesMeeting(host);
    await join(invitee, { meeting_id: meeting.id });
    await join(stranger, { code: meeting.code });

    await host.request("admitToMeeting", { meeting_id: meeting.id, participant_id: carol, admit: true });
    const admitted = (await stranger.push("meeting.admitted")).payload.meeting as MeetingView;
    expect(ids(admitted.participants)).toEqual([alice, bob, carol]);
    expect(admitted.pending).toEqual([]);
    expect((await host.push("meeting.pending_changed")).payload).toEqual({ meeting_id: meeting.id, pending: [] });
    const heard = (await invitee.push("meeting.joined")).payload.participants as Participant[];
    expect(ids(heard)).toEqual([alice, bob, carol]);
    expect((await stranger.request("getActiveMeeting")).same_device).toBe(true);
  });

  it("denies, and lets a waiting person withdraw", async () => {
    const [host, stranger, other] = [await socketOf(alice), await socketOf(carol), await socketOf(dave)];
    const meeting = await alicesMeeting(host);
    // Dave is Alice's friend but was not invited: he waits too.
    await join(stranger, { code: meeting.code });
    expect((await join(other, { code: meeting.code })).status).toBe("waiting");

    await host.request("admitToMeeting", { meeting_id: meeting.id, participant_id: carol, admit: false });
    expect((await stranger.push("meeting.denied")).payload).toEqual({});
    expect(await stranger.request("getActiveMeeting")).toEqual({ status: "" });

    host.pushes.length = 0;
    await other.request("leaveMeeting", { meeting_id: meeting.id });
    expect((await host.push("meeting.pending_changed")).payload).toEqual({ meeting_id: meeting.id, pending: [] });
    // Neither was ever in it, so it is none of their concern now.
    expect([...rowOf(meeting).attended]).toEqual([alice]);
  });

  it.each([
    ["someone not the host", bob, carol, 403],
    ["someone who is not waiting", alice, bob, 404],
  ])("refuses an admission by or of %s", async (_name, by, whom, code) => {
    const host = await socketOf(alice);
    const meeting = await alicesMeeting(host);
    await join(await socketOf(carol), { code: meeting.code });
    const socket = by === alice ? host : await socketOf(by);
    await expect(
      socket.request("admitToMeeting", { meeting_id: meeting.id, participant_id: whom, admit: true }),
    ).rejects.toMatchObject({ body: { code } });
  });
});

describe("in the meeting", () => {
  it("tells the others of a changed microphone or camera and of a published session, in the roster too", async () => {
    const [host, guest] = [await socketOf(alice), await socketOf(bob)];
    const meeting = await alicesMeeting(host);
    await join(guest, { meeting_id: meeting.id });
    await guest.request("meetingSetMedia", { meeting_id: meeting.id, mic_on: false, cam_on: true });
    expect((await host.push("meeting.media")).payload).toEqual({
      meeting_id: meeting.id,
      participant_id: bob,
      mic_on: false,
      cam_on: true,
    });
    expect(guest.pushesOf("meeting.media")).toEqual([]);

    rowOf(meeting).sessions.set(bob, { session_id: "s-bob", track_names: ["mic", "cam"] });
    const view = (await host.request("getActiveMeeting")).meeting as MeetingView;
    expect(view.participants.find((person) => person.id === bob)).toMatchObject({
      session_id: "s-bob",
      mic_on: false,
      cam_on: true,
    });
  });

  it("invites from inside: the invitee sees the meeting and walks in; outsiders cannot invite", async () => {
    const [host, guest] = [await socketOf(alice), await socketOf(dave)];
    const meeting = await alicesMeeting(host);
    await host.request("inviteToMeeting", { meeting_id: meeting.id, user_ids: [dave] });
    await guest.push("meeting.list_changed");
    const { live } = (await guest.request("listMeetings", { tenant_id: "" })) as {
      live: { id: string; source: string }[];
    };
    expect(live).toEqual([expect.objectContaining({ id: meeting.id, source: "invited" })]);
    expect((await join(guest, { meeting_id: meeting.id })).status).toBe("joined");

    await expect(
      (await socketOf(bob)).request("inviteToMeeting", { meeting_id: meeting.id, user_ids: [carol] }),
    ).rejects.toMatchObject({ body: { code: 403 } });
  });

  it("lets a participant go: the rest hear it and the forwarding unit drops them", async () => {
    const [host, guest] = [await socketOf(alice), await socketOf(bob)];
    const meeting = await alicesMeeting(host);
    await join(guest, { meeting_id: meeting.id });
    await guest.request("leaveMeeting", { meeting_id: meeting.id });
    expect((await host.push("meeting.left")).payload).toEqual({ meeting_id: meeting.id, participant_id: bob });
    expect(mediaCalls).toEqual([`left ${meeting.id} ${bob}`]);
    expect(await guest.request("getActiveMeeting")).toEqual({ status: "" });
    // Leaving again is only tidying up.
    await guest.request("leaveMeeting", { meeting_id: meeting.id });
    await expect(guest.request("leaveMeeting", { meeting_id: UNKNOWN })).rejects.toMatchObject({
      body: { reason: "meeting_not_found" },
    });
  });

  it("ends the meeting when the host leaves, turning away those still waiting", async () => {
    const [host, guest, stranger] = [await socketOf(alice), await socketOf(bob), await socketOf(carol)];
    const meeting = await alicesMeeting(host);
    await join(guest, { meeting_id: meeting.id });
    await join(stranger, { code: meeting.code });
    await host.request("leaveMeeting", { meeting_id: meeting.id });
    for (const socket of [host, guest])
      expect((await socket.push("meeting.ended")).payload).toEqual({ meeting_id: meeting.id, reason: "host_left" });
    expect((await stranger.push("meeting.denied")).payload).toEqual({});
    expect(mediaCalls).toEqual([`ended ${meeting.id}`]);
    expect(await guest.request("getActiveMeeting")).toEqual({ status: "" });
  });
});

/** Waits until the stand-in has handled the close of one of the user's sockets. */
async function closeHandled(socket: TestSocket, userId: string): Promise<void> {
  const seq = standins.control.readLog().at(-1)?.seq ?? 0;
  socket.close();
  await socket.closed;
  for (;;) {
    const entries = standins.control.readLog(seq);
    if (entries.some((entry) => entry.name === "closed" && entry.detail?.user_id === userId)) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

describe("when a device goes away", () => {
  beforeEach(() => {
    standins.world.meetings.disconnectGraceMs = 0;
  });
  afterEach(() => {
    standins.world.meetings.disconnectGraceMs = 10_000;
  });

  it("keeps the seat while another socket of the device is open, and gives it up with the last", async () => {
    const host = await socketOf(alice);
    const meeting = await alicesMeeting(host);
    const [first, second] = [await socketOf(bob), await socketOf(bob)];
    await join(first, { meeting_id: meeting.id });
    await closeHandled(first, bob);
    expect((await second.request("getActiveMeeting")).status).toBe("active");

    second.close();
    expect((await host.push("meeting.left")).payload).toEqual({ meeting_id: meeting.id, participant_id: bob });
    expect(mediaCalls).toEqual([`left ${meeting.id} ${bob}`]);
  });

  it("drops a waiting request, and ends the meeting when it is the host's device", async () => {
    const [host, guest, stranger] = [await socketOf(alice), await socketOf(bob), await socketOf(carol)];
    const meeting = await alicesMeeting(host);
    await join(guest, { meeting_id: meeting.id });
    await join(stranger, { code: meeting.code });
    await host.push("meeting.join_request");
    stranger.close();
    expect((await host.push("meeting.pending_changed")).payload).toEqual({ meeting_id: meeting.id, pending: [] });
    host.close();
    expect((await guest.push("meeting.ended")).payload).toEqual({
      meeting_id: meeting.id,
      reason: "host_disconnected",
    });
  });
});

describe("after a reconnect", () => {
  it("says whether the meeting a user is in was joined from this device", async () => {
    const host = await socketOf(alice);
    const meeting = await alicesMeeting(host);
    const here = await host.request("getActiveMeeting");
    expect(here).toMatchObject({ status: "active", meeting: { id: meeting.id }, same_device: true });
    const there = await (await socketOf(alice, "alice-laptop")).request("getActiveMeeting");
    expect(there).toMatchObject({ status: "active", meeting: { id: meeting.id }, same_device: false });
  });
});
