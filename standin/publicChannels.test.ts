// Public channels on the API stand-in: searching keeps to the caller's current
// workspace, joining keeps to its members, and a full room is played through
// the control server's method failure.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol, dave } = SEED.users;
const lunch = SEED.channels.teamLunch;
let standins: Standins;
const open: TestSocket[] = [];

interface Found {
  id: string;
  name: string;
  description: string;
  member_count: number;
  is_member: boolean;
}

async function socketOf(userId: string, tenantId?: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  open.push(socket);
  if (tenantId !== undefined) await socket.request("switchTenant", { tenant_id: tenantId });
  return socket;
}

async function search(socket: TestSocket, query: string, limit = 30): Promise<Found[]> {
  return (await socket.request("searchPublicChannels", { query, limit })).channels as Found[];
}

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
});
afterAll(() => standins.stop());

describe("searchPublicChannels", () => {
  it("finds rooms of the current workspace only, by name or description", async () => {
    const socket = await socketOf(alice);
    expect(await search(socket, "")).toEqual([]);

    const { id: acme } = await socket.request("createTenant", { name: "Acme", slug: "acme" });
    await socket.request("switchTenant", { tenant_id: acme });
    for (const name of ["Lunch plans", "Lunch orders"]) await socket.request("createChannel", { type: "public", name });
    expect((await search(socket, "LUNCH")).map((room) => room.name)).toEqual(["Lunch plans", "Lunch orders"]);
    expect(await search(socket, "lunch", 1)).toHaveLength(1);

    await socket.request("switchTenant", { tenant_id: SEED.tenant });
    const found = await search(socket, "lunch");
    expect(found).toEqual([
      expect.objectContaining({
        id: lunch,
        name: "Lunch club",
        description: "Where we eat today",
        member_count: 2,
        is_member: false,
      }),
    ]);
    expect((await search(socket, "we eat")).map((room) => room.id)).toEqual([lunch]);
    expect(await search(socket, "nothing like it")).toEqual([]);
  });

  it("refuses to create a room while the personal workspace is current", async () => {
    const socket = await socketOf(bob, "");
    await expect(socket.request("createChannel", { type: "public", name: "Anywhere" })).rejects.toMatchObject({
      body: { code: 400 },
    });
  });
});

describe("joinPublicChannel", () => {
  it("answers a full room with the control server's failure, reason and details intact, and joins once it has room", async () => {
    const [aliceSocket, bobSocket] = [await socketOf(alice, SEED.tenant), await socketOf(bob)];
    const error = {
      code: 403,
      message: "channel is full",
      reason: "channel_full",
      details: { cap: 2, scope: "workspace" },
    };
    const rule = await fetch(`${standins.urls.control}/method`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ method: "joinPublicChannel", error, times: 1 }),
    });
    expect(rule.status).toBe(200);
    await expect(aliceSocket.request("joinPublicChannel", { channel_id: lunch })).rejects.toMatchObject({
      body: error,
    });
    expect(standins.world.channels.get(lunch)?.members.has(alice)).toBe(false);

    expect(await aliceSocket.request("joinPublicChannel", { channel_id: lunch })).toEqual({});
    expect((await aliceSocket.push("channel.joined")).payload).toMatchObject({
      channel: { id: lunch, is_member: true },
    });
    await bobSocket.push("channel.member_joined");
    expect(await search(aliceSocket, "lunch club")).toEqual([
      expect.objectContaining({ id: lunch, member_count: 3, is_member: true }),
    ]);
  });

  it.each([
    ["a reason that is no text", { reason: 409 }],
    ["details that are a list", { reason: "channel_full", details: [50, "workspace"] }],
  ])("refuses a failure rule with %s rather than answering another error", async (_name, extra) => {
    const rule = await fetch(`${standins.urls.control}/method`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ method: "joinPublicChannel", error: { code: 403, message: "full", ...extra } }),
    });
    expect(rule.status).toBe(400);
  });

  it.each([
    ["someone outside the room's workspace", dave, lunch, 403],
    ["a channel that is not public", carol, SEED.channels.teamGeneral, 404],
  ])("refuses %s", async (_name, userId, channelId, code) => {
    const socket = await socketOf(userId);
    await expect(socket.request("joinPublicChannel", { channel_id: channelId })).rejects.toMatchObject({
      body: { code },
    });
  });
});
