// Invite codes on the API stand-in: what each kind of redemption answers,
// and what it changes and announces.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError } from "./testing/socketClient.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
const codes = SEED.inviteCodes;
let standins: Standins;
const open: TestSocket[] = [];

async function socketOf(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  open.push(socket);
  return socket;
}

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
});
afterAll(() => standins.stop());

describe("redeemInvite", () => {
  it.each([
    ["her own friend code", codes.alice, { type: "friend", status: "self" }],
    ["the code of a friend", codes.bob, { type: "friend", status: "already" }],
    ["the code of a workspace she is in", codes.northwind, { type: "tenant", status: "already" }],
  ])("answers Alice for %s without changing anything", async (_name, code, answer) => {
    const socket = await socketOf(alice);
    const channelsBefore = standins.world.channels.size;
    expect(await socket.request("redeemInvite", { code })).toEqual(answer);
    expect(standins.world.channels.size).toBe(channelsBefore);
    expect(socket.pushes).toEqual([]);
  });

  it("answers 404 for an unknown code", async () => {
    const socket = await socketOf(alice);
    const error = await socket.request("redeemInvite", { code: "no-such-code" }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RpcAnswerError);
    expect((error as RpcAnswerError).body).toMatchObject({ code: 404 });
  });

  it("makes friends of both, opens their direct channel once and tells both", async () => {
    const [aliceSocket, carolSocket] = [await socketOf(alice), await socketOf(carol)];
    const answer = await aliceSocket.request("redeemInvite", { code: codes.carol });
    expect(answer).toMatchObject({ type: "friend", status: "added", channel_id: expect.any(String) as string });
    const channelId = String(answer.channel_id);
    expect(standins.world.friends.are(carol, alice)).toBe(true);
    expect(standins.world.findDirect(alice, carol)?.id).toBe(channelId);

    for (const socket of [aliceSocket, carolSocket]) {
      await socket.push("friend.added");
      expect((await socket.push("channel.joined")).payload).toMatchObject({
        channel: { id: channelId, type: "direct" },
      });
    }
    const { channels } = await carolSocket.request("getChannels", {});
    expect((channels as { id: string }[]).map((channel) => channel.id)).toContain(channelId);

    expect(await aliceSocket.request("redeemInvite", { code: codes.carol })).toEqual({
      type: "friend",
      status: "already",
    });
    expect(await carolSocket.request("redeemInvite", { code: codes.alice })).toEqual({
      type: "friend",
      status: "already",
    });
  });

  it("befriends over an existing direct channel without announcing it again", async () => {
    // Bob and Carol have no channel yet; Carol opens one before they are friends.
    const carolSocket = await socketOf(carol);
    const direct = await carolSocket.request("createDirect", { user_id: bob });
    const bobSocket = await socketOf(bob);
    const answer = await bobSocket.request("redeemInvite", { code: codes.carol });
    expect(answer).toEqual({ type: "friend", status: "added", channel_id: direct.id });
    await bobSocket.push("friend.added");
    expect(bobSocket.pushesOf("channel.joined")).toEqual([]);
  });

  it("adds a member to the workspace once and tells its members", async () => {
    standins.world.tenants.get(SEED.tenant)?.members.delete(carol);
    const [aliceSocket, carolSocket] = [await socketOf(alice), await socketOf(carol)];
    expect(await carolSocket.request("redeemInvite", { code: codes.northwind })).toEqual({
      type: "tenant",
      status: "joined",
    });
    await aliceSocket.push("tenant.member_added");
    await carolSocket.push("tenant.member_added");
    expect(standins.world.tenants.get(SEED.tenant)?.members.get(carol)).toBe("member");
    expect(await carolSocket.request("redeemInvite", { code: codes.northwind })).toMatchObject({ status: "already" });
  });
});
