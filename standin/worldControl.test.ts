import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { PERSONAL_TENANT_ID } from "./records.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
let standins: Standins;
let aliceSocket: TestSocket;
let bobSocket: TestSocket;

interface ListedChannel {
  id: string;
  name: string;
  unread_count: number;
  member_count: number;
  last_message: { content: string; sender_id: string } | null;
}

async function post(path: string, body: unknown): Promise<{ status: number; body: Record<string, unknown> }> {
  const res = await fetch(`${standins.urls.control}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

async function channelsOf(socket: TestSocket, tenantId: string): Promise<ListedChannel[]> {
  return (await socket.request("getChannels", { tenant_id: tenantId })).channels as ListedChannel[];
}

beforeAll(async () => {
  standins = await startStandins();
  aliceSocket = await connectAs(standins, alice);
  bobSocket = await connectAs(standins, bob);
});
afterAll(async () => {
  aliceSocket.close();
  bobSocket.close();
  await standins.stop();
});

describe("POST /message", () => {
  it.each([
    ["the direct channel", SEED.channels.aliceBob, PERSONAL_TENANT_ID, undefined],
    ["a Northwind group", SEED.channels.teamGeneral, SEED.tenant, SEED.tenant],
  ])(
    "sends as Bob in %s: a push to every member and an unread count for Alice",
    async (_name, channelId, tenant, pushedTenant) => {
      aliceSocket.pushes.length = 0;
      bobSocket.pushes.length = 0;
      const unreadOf = async (socket: TestSocket) =>
        (await channelsOf(socket, tenant)).find((channel) => channel.id === channelId)?.unread_count;
      const [aliceBefore, bobBefore] = [await unreadOf(aliceSocket), await unreadOf(bobSocket)];
      const content = `Hello from Bob in ${channelId}`;

      const answer = await post("/message", { channel_id: channelId, sender_id: bob, content });
      expect(answer.status).toBe(200);
      expect(answer.body.message).toMatchObject({ channel_id: channelId, sender_id: bob, content, type: "text" });

      for (const socket of [aliceSocket, bobSocket]) {
        const push = await socket.push("message.new");
        expect(push.payload).toMatchObject({ message: { channel_id: channelId, sender_id: bob, content } });
        expect(push.payload.tenant_id).toBe(pushedTenant);
      }
      const listed = await channelsOf(aliceSocket, tenant);
      expect(listed[0]).toMatchObject({ id: channelId, last_message: { content, sender_id: bob } });
      expect(listed[0]?.unread_count).toBe((aliceBefore ?? 0) + 1);
      // The sender's own message is not unread for the sender.
      expect(await unreadOf(bobSocket)).toBe(bobBefore);
    },
  );

  it.each([
    ["an unknown channel", { channel_id: "99999999-9999-4999-8999-999999999999", sender_id: bob, content: "x" }, 404],
    ["a sender who is not a member", { channel_id: SEED.channels.aliceBob, sender_id: carol, content: "x" }, 403],
    [
      "an unknown sender",
      { channel_id: SEED.channels.aliceBob, sender_id: "99999999-9999-4999-8999-999999999999", content: "x" },
      404,
    ],
    ["no content", { channel_id: SEED.channels.aliceBob, sender_id: bob }, 400],
  ])("refuses %s and stores nothing", async (_name, body, status) => {
    const count = standins.world.messages.size;
    expect((await post("/message", body)).status).toBe(status);
    expect(standins.world.messages.size).toBe(count);
  });
});

describe("POST /world/channels", () => {
  it("adds group channels with one message each, listed newest first, that a later message re-sorts", async () => {
    const answer = await post("/world/channels", { count: 3, tenant_id: SEED.tenant });
    expect(answer.status).toBe(200);
    const ids = answer.body.channel_ids as string[];
    expect(ids).toHaveLength(3);

    const listed = await channelsOf(aliceSocket, SEED.tenant);
    expect(listed.slice(0, 3).map((channel) => channel.id)).toEqual([...ids].reverse());
    for (const channel of listed.slice(0, 3)) {
      expect(channel).toMatchObject({ member_count: 3, unread_count: 0, last_message: { sender_id: alice } });
      expect(channel.name).toMatch(/^Group \d+$/);
    }
    expect(new Set(listed.map((channel) => channel.name)).size).toBe(listed.length);
    // Bob is a member of each and sees Alice's message as unread.
    expect((await channelsOf(bobSocket, SEED.tenant)).find((channel) => channel.id === ids[0])?.unread_count).toBe(1);
    // Nothing reaches the personal workspace.
    expect((await channelsOf(aliceSocket, PERSONAL_TENANT_ID)).some((channel) => ids.includes(channel.id))).toBe(false);

    const oldest = ids[0] ?? "";
    await post("/message", { channel_id: oldest, sender_id: carol, content: "Back to the top" });
    expect((await channelsOf(aliceSocket, SEED.tenant))[0]).toMatchObject({ id: oldest, unread_count: 1 });
  });

  it("numbers on from channels added before, in the personal workspace by default, in process as well", async () => {
    const [first] = standins.control.addGroupChannels(1);
    const [second] = standins.control.addGroupChannels(1);
    const personal = await channelsOf(aliceSocket, PERSONAL_TENANT_ID);
    const names = [first, second].map((id) => personal.find((channel) => channel.id === id)?.name);
    expect(names.every((name) => name !== undefined)).toBe(true);
    expect(Number(names[1]?.slice("Group ".length))).toBe(Number(names[0]?.slice("Group ".length)) + 1);
  });

  it.each([
    ["an unknown workspace", { count: 1, tenant_id: "99999999-9999-4999-8999-999999999999" }, 404],
    ["a count of 0", { count: 0 }, 400],
    ["a fractional count", { count: 1.5 }, 400],
    ["no count", {}, 400],
  ])("refuses %s and adds nothing", async (_name, body, status) => {
    const count = standins.world.channels.size;
    expect((await post("/world/channels", body)).status).toBe(status);
    expect(standins.world.channels.size).toBe(count);
  });
});
