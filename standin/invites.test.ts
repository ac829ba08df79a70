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
const SITE = "https://site.test";
let standins: Standins;
const open: TestSocket[] = [];

async function socketOf(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  open.push(socket);
  return socket;
}

beforeAll(async () => {
  standins = await startStandins({ webUrl: `${SITE}/` });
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

describe("createInviteLink", () => {
  const linkOf = async (socket: TestSocket, params: Record<string, unknown>) => {
    const { url } = (await socket.request("createInviteLink", params)) as { url: string };
    expect(url.startsWith(`${SITE}/i/`)).toBe(true);
    return url.slice(`${SITE}/i/`.length);
  };

  it("answers the seeded codes as site links, and makes a code once for a user who had none", async () => {
    const [aliceSocket, daveSocket] = [await socketOf(alice), await socketOf(SEED.users.dave)];
    expect(await linkOf(aliceSocket, { type: "friend" })).toBe(codes.alice);
    await aliceSocket.request("switchTenant", { tenant_id: SEED.tenant });
    expect(await linkOf(aliceSocket, { type: "tenant" })).toBe(codes.northwind);
    const daveCode = await linkOf(daveSocket, { type: "friend" });
    expect(daveCode).toMatch(/^fr-dave-[a-z0-9]{4}$/);
    expect(await linkOf(daveSocket, { type: "friend" })).toBe(daveCode);
  });

  it.each([
    ["friend", SEED.users.dave, undefined, SEED.users.erin, "added"],
    ["tenant", bob, SEED.tenant, SEED.users.erin, "joined"],
  ])(
    "a regenerated %s link refuses the old code from then on and the new one works",
    async (type, ownerId, tenantId, redeemerId, status) => {
      const [owner, redeemer] = [await socketOf(ownerId), await socketOf(redeemerId)];
      if (tenantId !== undefined) await owner.request("switchTenant", { tenant_id: tenantId });
      const before = await linkOf(owner, { type });
      const after = await linkOf(owner, { type, regenerate: true });
      expect(after).not.toBe(before);
      expect(await linkOf(owner, { type })).toBe(after);
      await expect(redeemer.request("redeemInvite", { code: before })).rejects.toMatchObject({ body: { code: 404 } });
      expect(await redeemer.request("redeemInvite", { code: after })).toMatchObject({ type, status });
    },
  );

  it.each([
    ["a workspace link while the personal workspace is current", alice, null, { type: "tenant" }, 400],
    ["a reset of the workspace link by a plain member", carol, SEED.tenant, { type: "tenant", regenerate: true }, 403],
    ["an unknown kind of link", alice, null, { type: "group" }, 400],
  ])("refuses %s", async (_name, userId, tenantId, params, code) => {
    const socket = await socketOf(userId);
    await socket.request("switchTenant", { tenant_id: tenantId ?? "" });
    await expect(socket.request("createInviteLink", params)).rejects.toMatchObject({ body: { code } });
  });

  it("lets a plain member share the workspace link without resetting it", async () => {
    const carolSocket = await socketOf(carol);
    await carolSocket.request("switchTenant", { tenant_id: SEED.tenant });
    const code = await linkOf(carolSocket, { type: "tenant" });
    expect(standins.world.inviteCodes.get(code)).toEqual({ type: "tenant", tenantId: SEED.tenant });
  });
});
