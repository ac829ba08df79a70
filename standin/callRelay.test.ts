// One-to-one call signalling through the API stand-in: the six client frames
// reach the other party as the pushes they expect, on the right devices; the
// frames that name no call of the sender's are dropped; the ICE list and the
// connection reports are what the control API set and reads.
import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
let standins: Standins;
const open: TestSocket[] = [];

async function socketOf(userId: string, deviceId?: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId, deviceId === undefined ? {} : { device_id: deviceId });
  open.push(socket);
  return socket;
}

function frame(socket: TestSocket, type: string, payload: unknown): void {
  socket.send({ ns: "push", type, payload });
}

/** Frames of one socket are handled in order, so an answered request means the frames before it were too. */
async function handled(socket: TestSocket): Promise<void> {
  await socket.request("ping");
}

function lastSeq(): number {
  return standins.control.readLog().at(-1)?.seq ?? 0;
}

/** Push types the stand-in sent since the sequence number, with the sockets each reached. */
function pushesSince(seq: number): string[] {
  return standins.control
    .readLog(seq)
    .filter((entry) => entry.kind === "push" && entry.detail?.sockets !== 0)
    .map((entry) => entry.name);
}

async function post(path: string, body: unknown, method = "POST"): Promise<number> {
  const res = await fetch(`${standins.urls.control}${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  await res.body?.cancel();
  return res.status;
}

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
  standins.control.resetIceServers();
});
afterAll(() => standins.stop());

describe("call signalling", () => {
  it("rings every device of the callee, connects the one that answers and stands the others down", async () => {
    const caller = await socketOf(alice, "alice-laptop");
    const [desk, phone] = [await socketOf(bob, "bob-desk"), await socketOf(bob, "bob-phone")];
    const callId = randomUUID();

    frame(caller, "call.offer", { target_user_id: bob, call_id: callId, call_type: "video", sdp: "offer-sdp" });
    for (const device of [desk, phone])
      expect((await device.push("call.incoming")).payload).toEqual({
        call_id: callId,
        caller_user_id: alice,
        caller_nickname: "Alice",
        caller_avatar_url: "",
        call_type: "video",
        sdp: "offer-sdp",
      });
    expect((await caller.push("call.ringing")).payload).toEqual({ call_id: callId });

    // Before an answer the caller's candidates reach every ringing device.
    frame(caller, "call.ice", { target_user_id: bob, call_id: callId, candidate: "early" });
    for (const device of [desk, phone])
      expect((await device.push("call.ice")).payload).toEqual({ call_id: callId, candidate: "early" });

    frame(desk, "call.answer", { caller_user_id: alice, call_id: callId, sdp: "answer-sdp" });
    expect((await caller.push("call.answered")).payload).toEqual({ call_id: callId, sdp: "answer-sdp" });
    expect((await phone.push("call.cancelled")).payload).toEqual({
      call_id: callId,
      reason: "answered_on_other_device",
    });
    expect(desk.pushesOf("call.cancelled")).toEqual([]);

    phone.pushes.length = 0;
    frame(caller, "call.ice", { target_user_id: bob, call_id: callId, candidate: "late" });
    frame(caller, "call.video", { target_user_id: bob, call_id: callId, enabled: false });
    frame(desk, "call.ice", { target_user_id: alice, call_id: callId, candidate: "from-bob" });
    await desk.push("call.video");
    expect(desk.pushesOf("call.ice").map((push) => push.payload.candidate)).toEqual(["early", "late"]);
    expect((await desk.push("call.video")).payload).toEqual({ call_id: callId, enabled: false });
    expect((await caller.push("call.ice")).payload).toEqual({ call_id: callId, candidate: "from-bob" });
    // The device that stood down is no end of the call any more: it can neither end it nor hear of it.
    frame(phone, "call.end", { target_user_id: alice, call_id: callId, reason: "ended" });
    await handled(phone);
    expect(phone.pushes).toEqual([]);
    expect(caller.pushesOf("call.ended")).toEqual([]);

    frame(desk, "call.end", { target_user_id: alice, call_id: callId, reason: "ended" });
    expect((await caller.push("call.ended")).payload).toEqual({ call_id: callId });
    const [latest] = await bobCalls();
    expect(latest).toMatchObject({ caller_id: alice, call_type: "video" });
    expect(latest?.connected_at).toEqual(expect.any(String));
  });

  it("tells the caller the callee declined, and stands the callee's other devices down", async () => {
    const caller = await socketOf(alice, "alice-laptop");
    const [desk, phone] = [await socketOf(bob, "bob-desk"), await socketOf(bob, "bob-phone")];
    const callId = randomUUID();
    frame(caller, "call.offer", { target_user_id: bob, call_id: callId, call_type: "audio", sdp: "o" });
    await phone.push("call.incoming");
    frame(desk, "call.reject", { caller_user_id: alice, call_id: callId, reason: "declined" });
    expect((await caller.push("call.rejected")).payload).toEqual({ call_id: callId, reason: "declined" });
    expect((await phone.push("call.cancelled")).payload).toEqual({
      call_id: callId,
      reason: "rejected_on_other_device",
    });
    const [latest] = await bobCalls();
    expect(latest).toMatchObject({ caller_id: alice, call_type: "audio", duration_seconds: 0 });
    expect(latest?.connected_at).toBeUndefined();
  });

  it("stops every ringing device when the caller gives up, and rings nobody when the callee is away", async () => {
    const caller = await socketOf(alice);
    const [desk, phone] = [await socketOf(bob, "bob-desk"), await socketOf(bob, "bob-phone")];
    const callId = randomUUID();
    frame(caller, "call.offer", { target_user_id: bob, call_id: callId, call_type: "audio", sdp: "o" });
    await caller.push("call.ringing");
    frame(caller, "call.end", { target_user_id: bob, call_id: callId, reason: "timeout" });
    for (const device of [desk, phone]) expect((await device.push("call.ended")).payload).toEqual({ call_id: callId });

    const away = randomUUID();
    frame(caller, "call.offer", { target_user_id: carol, call_id: away, call_type: "audio", sdp: "o" });
    await handled(caller);
    expect(caller.pushesOf("call.ringing")).toHaveLength(1);
  });

  it("reaches a device again after its socket reconnected mid-call", async () => {
    const caller = await socketOf(alice, "alice-laptop");
    const callee = await socketOf(bob, "bob-desk");
    const callId = randomUUID();
    frame(caller, "call.offer", { target_user_id: bob, call_id: callId, call_type: "audio", sdp: "o" });
    await callee.push("call.incoming");
    frame(callee, "call.answer", { caller_user_id: alice, call_id: callId, sdp: "a" });
    await caller.push("call.answered");

    caller.close();
    await caller.closed;
    const again = await socketOf(alice, "alice-laptop");
    frame(callee, "call.video", { target_user_id: alice, call_id: callId, enabled: true });
    expect((await again.push("call.video")).payload).toEqual({ call_id: callId, enabled: true });
    frame(again, "call.end", { target_user_id: bob, call_id: callId, reason: "ended" });
    expect((await callee.push("call.ended")).payload).toEqual({ call_id: callId });
  });

  it("drops frames that name no call of the sender's, or that it cannot read, and goes on", async () => {
    const caller = await socketOf(alice, "alice-laptop");
    const callee = await socketOf(bob, "bob-desk");
    const stranger = await socketOf(carol);
    const callId = randomUUID();
    frame(caller, "call.offer", { target_user_id: bob, call_id: callId, call_type: "audio", sdp: "o" });
    await callee.push("call.incoming");
    await caller.push("call.ringing");

    const cases: [TestSocket, string, unknown, string][] = [
      [stranger, "call.ice", { target_user_id: bob, call_id: callId, candidate: "c" }, "not a party to this call"],
      [stranger, "call.answer", { caller_user_id: alice, call_id: callId, sdp: "a" }, "not a party to this call"],
      [
        caller,
        "call.answer",
        { caller_user_id: alice, call_id: callId, sdp: "a" },
        "caller_user_id is not the other party",
      ],
      [
        callee,
        "call.answer",
        { caller_user_id: carol, call_id: callId, sdp: "a" },
        "caller_user_id is not the other party",
      ],
      [caller, "call.ice", { target_user_id: bob, call_id: randomUUID(), candidate: "c" }, "no such call"],
      [caller, "call.ice", { target_user_id: bob, call_id: "not-a-uuid", candidate: "c" }, "call_id is not a UUID"],
      [caller, "call.ice", { target_user_id: bob, call_id: callId }, "candidate is not a text"],
      [caller, "call.video", { target_user_id: bob, call_id: callId, enabled: "no" }, "enabled is not true or false"],
      [callee, "call.answer", { caller_user_id: alice, call_id: callId }, "sdp is not a text"],
      [caller, "call.offer", "nonsense", "payload is not an object"],
      [
        caller,
        "call.offer",
        { target_user_id: alice, call_id: randomUUID(), call_type: "audio", sdp: "o" },
        "a call to oneself",
      ],
      [caller, "call.offer", { target_user_id: bob, call_id: callId, call_type: "audio", sdp: "o" }, "call id in use"],
      [caller, "call.transfer", { target_user_id: bob, call_id: callId }, "unknown frame type"],
    ];
    const seq = lastSeq();
    for (const [socket, type, payload] of cases) frame(socket, type, payload);
    for (const socket of [caller, callee, stranger]) await handled(socket);

    const dropped = standins.control
      .readLog(seq)
      .filter((entry) => entry.kind === "frame")
      .map((entry) => entry.detail?.dropped);
    expect(dropped.sort()).toEqual(cases.map((row) => row[3]).sort());
    expect(pushesSince(seq)).toEqual([]);

    // The call itself is untouched: the callee can still answer it.
    frame(callee, "call.answer", { caller_user_id: alice, call_id: callId, sdp: "a" });
    expect((await caller.push("call.answered")).payload).toEqual({ call_id: callId, sdp: "a" });
  });
});

interface ListedCall {
  caller_id: string;
  call_type: string;
  connected_at?: string;
  duration_seconds: number;
}

async function bobCalls(): Promise<ListedCall[]> {
  const socket = await socketOf(bob);
  return (await socket.request("getCallLogs", { limit: 30, tenant_id: "" })).call_logs as ListedCall[];
}

describe("ICE servers and connection reports", () => {
  const turn = { urls: ["turn:turn.example.test:3478"], username: "u", credential: "p" };

  it.each([
    ["the empty list it starts with", undefined, []],
    ["a list as set", [turn], [turn]],
    [
      "a malformed list as it stands",
      [{ urls: [] }, { credential: "x" }, "junk"],
      [{ urls: [] }, { credential: "x" }, "junk"],
    ],
    ["something that is not a list", { urls: "stun:x" }, { urls: "stun:x" }],
  ])("answers %s", async (_name, list, expected) => {
    if (list !== undefined) expect(await post("/calls/ice-servers", { ice_servers: list })).toBe(200);
    const socket = await socketOf(alice);
    expect(await socket.request("getIceServers")).toEqual({ ice_servers: expected });
  });

  it("refuses while failing, until reset", async () => {
    const socket = await socketOf(alice);
    expect(await post("/calls/ice-servers/fail", { code: 500, message: "down", reason: "unavailable" })).toBe(200);
    await expect(socket.request("getIceServers")).rejects.toMatchObject({
      body: { code: 500, message: "down", reason: "unavailable" },
    });
    expect(await post("/calls/ice-servers/fail", {})).toBe(200);
    await expect(socket.request("getIceServers")).rejects.toMatchObject({ body: { code: 503 } });
    expect(await post("/calls/ice-servers", {}, "DELETE")).toBe(200);
    expect(await socket.request("getIceServers")).toEqual({ ice_servers: [] });
    expect(await post("/calls/ice-servers", {})).toBe(400);
    expect(await post("/calls/ice-servers/fail", { code: "500", message: "down" })).toBe(400);
  });

  it.each([
    ["the same list", [turn, { urls: [] }], [turn, { urls: [] }]],
    ["no list while the answer is no list", { urls: "stun:x" }, []],
  ])("gives a meeting %s", async (_name, list, expected) => {
    standins.control.setIceServers(list);
    const socket = await socketOf(alice);
    const { meeting } = (await socket.request("createMeeting", { title: "", tenant_id: "", user_ids: [] })) as {
      meeting: { ice_servers: unknown };
    };
    expect(meeting.ice_servers).toEqual(expected);
  });

  it("records each connection report with its sender, for the control API to read", async () => {
    const [aliceSocket, bobSocket] = [await socketOf(alice), await socketOf(bob)];
    const callId = randomUUID();
    await aliceSocket.request("reportCallConnected", { call_id: callId, ice_type: "host" });
    await bobSocket.request("reportCallConnected", { call_id: callId, ice_type: "" });
    await expect(aliceSocket.request("reportCallConnected", { call_id: "x", ice_type: "" })).rejects.toMatchObject({
      body: { code: 400 },
    });
    const res = await fetch(`${standins.urls.control}/calls/reports`);
    const { reports } = (await res.json()) as { reports: { user_id: string; call_id: string; ice_type: string }[] };
    expect(reports.filter((report) => report.call_id === callId)).toEqual([
      expect.objectContaining({ user_id: alice, ice_type: "host" }),
      expect.objectContaining({ user_id: bob, ice_type: "" }),
    ]);
  });
});
