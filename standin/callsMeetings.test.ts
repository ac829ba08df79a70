// Call history and meetings on the API stand-in: what each person sees per
// workspace, what starting, entering and ending a meeting announces, and the
// control routes that record calls and move meetings along.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { PERSONAL_TENANT_ID } from "./records.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol, dave } = SEED.users;
const UNKNOWN = "99999999-9999-4999-8999-999999999999";
let standins: Standins;
const open: TestSocket[] = [];

interface ListedCall {
  caller_id: string;
  caller: { nickname: string };
  callee: { nickname: string };
  call_type: string;
  connected_at?: string;
  duration_seconds: number;
  ended_at: string;
}
interface Summary {
  id: string;
  title: string;
  source?: string;
  host_name?: string;
  participant_count: number;
  other_names?: string;
  duration_seconds?: number;
}

async function socketOf(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  open.push(socket);
  return socket;
}

async function post(path: string, body: unknown): Promise<{ status: number; body: Record<string, unknown> }> {
  const res = await fetch(`${standins.urls.control}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

async function callsOf(socket: TestSocket, tenantId: string, limit = 30): Promise<ListedCall[]> {
  return (await socket.request("getCallLogs", { limit, tenant_id: tenantId })).call_logs as ListedCall[];
}

async function meetingsOf(socket: TestSocket, tenantId: string): Promise<{ live: Summary[]; recent: Summary[] }> {
  return (await socket.request("listMeetings", { tenant_id: tenantId })) as { live: Summary[]; recent: Summary[] };
}

/** "Alice→Bob audio 65s" and the like, short enough to compare whole lists. */
function line(call: ListedCall): string {
  const connected = call.connected_at === undefined ? "missed" : `${call.duration_seconds}s`;
  return `${call.caller.nickname}→${call.callee.nickname} ${call.call_type} ${connected}`;
}

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
});
afterAll(() => standins.stop());

describe("getCallLogs", () => {
  it.each([
    [
      "Alice, personal",
      alice,
      PERSONAL_TENANT_ID,
      ["Alice→Bob audio 65s", "Bob→Alice video missed", "Alice→Dave audio missed"],
    ],
    ["Alice, Northwind", alice, SEED.tenant, ["Carol→Alice audio 9s"]],
    ["Bob, personal", bob, "", ["Alice→Bob audio 65s", "Bob→Alice video missed"]],
    ["Carol, personal", carol, PERSONAL_TENANT_ID, []],
  ])("lists the seeded calls of one person and workspace, newest first: %s", async (_name, userId, tenantId, lines) => {
    const calls = await callsOf(await socketOf(userId), tenantId);
    expect(calls.map(line)).toEqual(lines);
    const ends = calls.map((call) => call.ended_at);
    expect(ends).toEqual([...ends].sort().reverse());
  });

  it("keeps to the limit and refuses a workspace the caller is not in", async () => {
    expect(await callsOf(await socketOf(alice), PERSONAL_TENANT_ID, 1)).toHaveLength(1);
    await expect(
      (await socketOf(dave)).request("getCallLogs", { limit: 30, tenant_id: SEED.tenant }),
    ).rejects.toMatchObject({ body: { code: 403 } });
  });

  it("lists a call recorded through the control server first, for both people", async () => {
    const added = await post("/world/call-logs", {
      caller_id: carol,
      callee_id: bob,
      call_type: "video",
      duration_seconds: 125,
      tenant_id: SEED.tenant,
    });
    expect(added.status).toBe(200);
    for (const userId of [bob, carol]) {
      const [first] = await callsOf(await socketOf(userId), SEED.tenant);
      expect(first && line(first)).toBe("Carol→Bob video 125s");
    }
  });

  it.each([
    ["a missing callee", { caller_id: alice }, 400],
    ["an unknown caller", { caller_id: UNKNOWN, callee_id: bob }, 404],
    ["one person calling themself", { caller_id: alice, callee_id: alice }, 400],
    ["an unknown workspace", { caller_id: alice, callee_id: bob, tenant_id: UNKNOWN }, 404],
    ["a workspace one of them is not in", { caller_id: alice, callee_id: dave, tenant_id: SEED.tenant }, 400],
  ])("refuses to record a call with %s", async (_name, body, status) => {
    expect((await post("/world/call-logs", body)).status).toBe(status);
  });
});

describe("meetings", () => {
  it("lists Northwind's seeded meeting as recent to everyone it concerns, and to nobody else", async () => {
    const expected = {
      id: SEED.meetings.weeklySync,
      title: "Weekly sync",
      duration_seconds: 1800,
      participant_count: 2,
    };
    expect(await meetingsOf(await socketOf(alice), SEED.tenant)).toEqual({
      live: [],
      recent: [expect.objectContaining({ ...expected, other_names: "Bob, Carol" })],
    });
    // Carol was invited and stayed away: it is still hers to see.
    expect((await meetingsOf(await socketOf(carol), SEED.tenant)).recent).toEqual([
      expect.objectContaining({ ...expected, other_names: "Alice, Bob" }),
    ]);
    expect(await meetingsOf(await socketOf(alice), "")).toEqual({ live: [], recent: [] });
    await expect((await socketOf(dave)).request("listMeetings", { tenant_id: SEED.tenant })).rejects.toMatchObject({
      body: { code: 403 },
    });
  });

  it("starts a meeting with a code and invitations, then shows people entering and the end to those it concerns", async () => {
    const [aliceSocket, bobSocket, carolSocket] = [await socketOf(alice), await socketOf(bob), await socketOf(carol)];
    const { meeting } = (await aliceSocket.request("createMeeting", {
      title: "  Board games  ",
      tenant_id: "",
      user_ids: [bob, bob, alice],
    })) as { meeting: Record<string, unknown> };
    expect(meeting).toMatchObject({
      title: "Board games",
      host_id: alice,
      tenant_id: PERSONAL_TENANT_ID,
      max_participants: 10,
      participants: [],
      pending: [],
    });
    const code = String(meeting.code);
    expect(code).toMatch(/^[23456789ABCDEFGHJKLMNPQRSTUVWXYZ]{6}$/);
    expect(meeting.code_display).toBe(`${code.slice(0, 3)}-${code.slice(3)}`);
    const id = String(meeting.id);

    await aliceSocket.push("meeting.list_changed");
    await bobSocket.push("meeting.list_changed");
    const live = (socket: TestSocket) => meetingsOf(socket, PERSONAL_TENANT_ID).then((lists) => lists.live);
    expect(await live(aliceSocket)).toEqual([
      { id, title: "Board games", source: "host", host_name: "Alice", participant_count: 0 },
    ]);
    expect(await live(bobSocket)).toEqual([
      { id, title: "Board games", source: "invited", host_name: "Alice", participant_count: 0 },
    ]);

    bobSocket.pushes.length = 0;
    const joined = await post("/world/meetings/join", { meeting_id: id, user_id: bob });
    expect(joined.status).toBe(200);
    expect(joined.body.meeting).toMatchObject({ participants: [{ id: bob, display_name: "Bob" }] });
    await bobSocket.push("meeting.list_changed");
    expect(await live(bobSocket)).toEqual([expect.objectContaining({ source: "participant", participant_count: 1 })]);

    expect((await post("/world/meetings/end", { meeting_id: id })).status).toBe(200);
    for (const socket of [aliceSocket, bobSocket])
      expect((await socket.push("meeting.ended")).payload).toEqual({ meeting_id: id, reason: "host_left" });
    const after = await meetingsOf(aliceSocket, PERSONAL_TENANT_ID);
    expect(after.live).toEqual([]);
    expect(after.recent[0]).toMatchObject({ id, other_names: "Bob", participant_count: 1 });
    expect(carolSocket.pushes).toEqual([]);
    expect((await post("/world/meetings/join", { meeting_id: id, user_id: bob })).status).toBe(409);
    expect((await post("/world/meetings/end", { meeting_id: id })).status).toBe(409);
  });

  it.each([
    ["someone who is not her friend, in the personal workspace", alice, "", [carol], 403],
    ["someone who is not in the workspace", alice, SEED.tenant, [dave], 403],
    ["anyone, in a workspace she is not in", dave, SEED.tenant, [], 403],
    ["an unknown person", alice, "", [UNKNOWN], 404],
  ])("refuses a meeting inviting %s", async (_name, hostId, tenantId, userIds, code) => {
    const socket = await socketOf(hostId);
    await expect(
      socket.request("createMeeting", { title: "", tenant_id: tenantId, user_ids: userIds }),
    ).rejects.toMatchObject({ body: { code } });
    expect(socket.pushesOf("meeting.list_changed")).toEqual([]);
  });

  it("lets only those a meeting concerns or its workspace's members enter it", async () => {
    const aliceSocket = await socketOf(alice);
    const { meeting } = (await aliceSocket.request("createMeeting", {
      title: "Stand-up",
      tenant_id: SEED.tenant,
      user_ids: [bob],
    })) as { meeting: { id: string } };
    expect((await post("/world/meetings/join", { meeting_id: meeting.id, user_id: carol })).status).toBe(200);
    expect((await post("/world/meetings/join", { meeting_id: meeting.id, user_id: dave })).status).toBe(403);
    expect((await post("/world/meetings/join", { meeting_id: UNKNOWN, user_id: bob })).status).toBe(404);
  });
});
