import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError, type TestSocket } from "./testing/socketClient.ts";

const { alice } = SEED.users;
const channel = SEED.channels.aliceBob;
let standins: Standins;
let socket: TestSocket;
let cursor: string;

beforeAll(async () => {
  standins = await startStandins();
  socket = await connectAs(standins, alice);
  const sent = await socket.request("sendMessage", { channel_id: channel, type: "text", content: "gone soon" });
  await socket.request("deleteMessage", { message_id: sent.id });
  const first = await socket.request("getDeletedMessages", { channel_id: channel, limit: 500 });
  expect(first.message_ids).toEqual([sent.id]);
  cursor = String(first.next_since);
});
afterAll(async () => {
  socket.close();
  await standins.stop();
});

describe("getDeletedMessages", () => {
  it("answers an empty last page after the cursor it handed out", async () => {
    expect(await socket.request("getDeletedMessages", { channel_id: channel, limit: 500, since: cursor })).toEqual({
      message_ids: [],
      next_since: cursor,
      has_more: false,
    });
  });

  it.each([
    ["a cursor beyond the newest tombstone", "999999"],
    ["a cursor that is not one", "abc"],
  ])("refuses %s with an error answer", async (_, since) => {
    const answer = socket.request("getDeletedMessages", { channel_id: channel, limit: 500, since });
    await expect(answer).rejects.toBeInstanceOf(RpcAnswerError);
    await expect(answer).rejects.toMatchObject({ body: { code: 400 } });
  });
});
