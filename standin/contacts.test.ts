// Friends and board counts on the API stand-in: who is listed, what adding a
// friend changes and announces, and the counts a test sets for a channel.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError } from "./testing/socketClient.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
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
    expect(await friendIds(aliceSocket)).toEqual([bob]);
    expect(await friendIds(carolSocket)).toEqual([]);

    expect(await aliceSocket.request("addFriend", { user_id: carol })).toEqual({});
    expect(await friendIds(aliceSocket)).toEqual([bob, carol]);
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
