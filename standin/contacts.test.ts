// Friends and board counts on the API stand-in: who is listed, what adding a
// friend changes and announces, and the counts a test sets for a channel.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { bulkSeedingFromArgs } from "./options.ts";
import { PERSONAL_TENANT_ID } from "./records.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError } from "./testing/socketClient.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol, dave, erin } = SEED.users;
let standins: Standins;
const open: TestSocket[] = [];

async function socketOf(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  open.push(socket);
  return socket;
}

async function friendIds(socket: TestSocket): Promise<string[]> {
  const { friends } = (await socket.request("getFriends")) as { friends: { id: string }[] };
  return friends.map((friend) => friend.id);
}

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
});
afterAll(() => standins.stop());

describe("friends", () => {
  it("lists the seeded friendship on both sides and adds Carol for Alice and Carol at once", async () => {
    const [aliceSocket, carolSocket] = [await socketOf(alice), await socketOf(carol)];
    expect(await friendIds(aliceSocket)).toEqual([bob, dave, erin]);
    expect(await friendIds(carolSocket)).toEqual([]);

    expect(await aliceSocket.request("addFriend", { user_id: carol })).toEqual({});
    expect(await friendIds(aliceSocket)).toEqual([bob, dave, erin, carol]);
    expect(await friendIds(carolSocket)).toEqual([alice]);
    await carolSocket.push("friend.added");

    // Adding again changes and announces nothing.
    await aliceSocket.request("addFriend", { user_id: carol });
    expect(aliceSocket.pushesOf("friend.added")).toHaveLength(1);
  });

  it.each([
    ["herself", alice, 400],
    ["someone unknown", "99999999-9999-4999-8999-999999999999", 404],
  ])("refuses Alice adding %s", async (_name, userId, code) => {
    const socket = await socketOf(alice);
    const refused = await socket.request("addFriend", { user_id: userId }).catch((error: unknown) => error);
    expect(refused).toBeInstanceOf(RpcAnswerError);
    expect((refused as RpcAnswerError).body.code).toBe(code);
  });
});

describe("removing and blocking friends", () => {
  it("ends only the caller's own friendship, on both sides, and takes a second removal as done", async () => {
    const [aliceSocket, erinSocket, carolSocket] = [await socketOf(alice), await socketOf(erin), await socketOf(carol)];
    // Carol names Alice's friend Bob: she has no friendship with him, so nothing of Alice's changes.
    expect(await carolSocket.request("removeFriend", { user_id: bob })).toEqual({});
    expect(await friendIds(aliceSocket)).toContain(bob);

    expect(await aliceSocket.request("removeFriend", { user_id: erin })).toEqual({});
    expect(await friendIds(aliceSocket)).not.toContain(erin);
    expect(await friendIds(erinSocket)).toEqual([]);
    expect(await aliceSocket.request("removeFriend", { user_id: erin })).toEqual({});
    await expect(
      aliceSocket.request("removeFriend", { user_id: "99999999-9999-4999-8999-999999999999" }),
    ).rejects.toMatchObject({ body: { code: 404 } });
  });

  it("leaves a blocked friend out of the blocker's list only, and refuses a new friendship either way", async () => {
    const [aliceSocket, daveSocket, erinSocket] = [await socketOf(alice), await socketOf(dave), await socketOf(erin)];
    await aliceSocket.request("blockUser", { user_id: dave });
    expect(await friendIds(aliceSocket)).not.toContain(dave);
    // Dave is not told: Alice stays in his list.
    expect(await friendIds(daveSocket)).toContain(alice);

    await aliceSocket.request("blockUser", { user_id: erin });
    for (const [socket, userId] of [
      [erinSocket, alice],
      [aliceSocket, erin],
    ] as const) {
      await expect(socket.request("addFriend", { user_id: userId })).rejects.toMatchObject({ body: { code: 403 } });
    }
    expect(standins.world.friends.are(alice, erin)).toBe(false);
  });
});

describe("bulk seeding", () => {
  it("adds numbered friends through the control server and refuses a bad count or an unknown user", async () => {
    const post = (body: unknown) =>
      fetch(`${standins.urls.control}/world/friends`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(body),
      });
    const added = await post({ count: 3, user_id: carol });
    expect(added.status).toBe(200);
    const { user_ids } = (await added.json()) as { user_ids: string[] };
    const carolSocket = await socketOf(carol);
    const { friends } = (await carolSocket.request("getFriends")) as { friends: { id: string; nickname: string }[] };
    expect(friends.filter((friend) => user_ids.includes(friend.id)).map((friend) => friend.nickname)).toEqual([
      "Friend 1",
      "Friend 2",
      "Friend 3",
    ]);
    expect((await post({ count: 0 })).status).toBe(400);
    expect((await post({ count: 1, user_id: "99999999-9999-4999-8999-999999999999" })).status).toBe(404);
  });

  it("seeds friends of Alice and personal group channels at start when asked", async () => {
    const bulk = await startStandins({ extraFriends: 4, extraChannels: 5 });
    try {
      expect(bulk.world.friends.of(alice)).toHaveLength(3 + 4);
      const groups = [...bulk.world.channels.values()].filter((channel) => channel.name.startsWith("Group "));
      expect(groups.map((channel) => channel.tenant_id)).toEqual(Array(5).fill(PERSONAL_TENANT_ID));
    } finally {
      await bulk.stop();
    }
  });

  it.each([
    ["nothing", ["--quiet"], { extraFriends: 0, extraChannels: 0 }],
    ["both", ["--friends", "200", "--channels", "50"], { extraFriends: 200, extraChannels: 50 }],
    ["a word", ["--friends", "many"], null],
    ["a negative count", ["--channels", "-1"], null],
    ["a missing count", ["--channels"], null],
  ])("reads the start script's flags: %s", (_name, args, expected) => {
    if (expected === null) expect(() => bulkSeedingFromArgs(args)).toThrow();
    else expect(bulkSeedingFromArgs(args)).toEqual(expected);
  });
});

describe("channel board counts", () => {
  it("answers none until a test sets them through the control server, and only to members", async () => {
    const [aliceSocket, carolSocket] = [await socketOf(alice), await socketOf(carol)];
    const channel_id = SEED.channels.aliceBob;
    expect(await aliceSocket.request("getChannelBoardStats", { channel_id })).toEqual({
      board_count: 0,
      article_count: 0,
    });
    const set = await fetch(`${standins.urls.control}/world/board-stats`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ channel_id, board_count: 2, article_count: 9 }),
    });
    expect(set.status).toBe(200);
    expect(await aliceSocket.request("getChannelBoardStats", { channel_id })).toEqual({
      board_count: 2,
      article_count: 9,
    });
    await expect(carolSocket.request("getChannelBoardStats", { channel_id })).rejects.toBeInstanceOf(RpcAnswerError);
  });
});
