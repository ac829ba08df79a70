// @vitest-environment node
// The list's load and resync against the stand-in API server: its real
// paging, tombstones and cursors, reached over a real socket.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { SEED, startStandins } from "../../standin/index.ts";
import type { Standins } from "../../standin/index.ts";
import { connectAs } from "../../standin/testing/session.ts";
import { RpcAnswerError, type TestSocket } from "../../standin/testing/socketClient.ts";
import { normalizeChannel, normalizeMessage, type Channel, type Message } from "../server/records";
import { RpcError } from "../server/rpcCatalogue";
import { MemoryStorage } from "../server/testing/memoryStorage";
import { createConversation } from "./conversationStore";
import { DELETED_SINCE_KEY_PREFIX } from "./deletionSync";
import type { ListRpc } from "./listServer";
import { compareMessages } from "./messageList";
import { MemoryListCache } from "./testing/fakeListServer";

const { alice, bob } = SEED.users;
const channelId = SEED.channels.aliceBob;
let standins: Standins;
let aliceSocket: TestSocket;
let bobSocket: TestSocket;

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

/** The socket's requests as the real-time client answers them: refusals as `RpcError`. */
function rpcOf(socket: TestSocket): ListRpc {
  return (method: string, params: Record<string, unknown>) =>
    socket.request(method, params).catch((error: unknown) => {
      throw error instanceof RpcAnswerError ? new RpcError(error.body) : error;
    });
}

function channel(): Channel {
  const record = normalizeChannel({ id: channelId, type: "direct", members: [] });
  if (record === null) throw new Error("fixture");
  return record;
}

async function bobSends(content: string): Promise<Message> {
  const message = normalizeMessage(
    await bobSocket.request("sendMessage", { channel_id: channelId, type: "text", content }),
  );
  if (message === null) throw new Error("no message");
  return message;
}

/** Every message of the channel Alice sees, oldest first, paged back from the newest. */
async function history(): Promise<string[]> {
  const all: Message[] = [];
  let before: string | undefined;
  for (;;) {
    const answer = await aliceSocket.request("getMessages", {
      channel_id: channelId,
      limit: 50,
      ...(before ? { before } : {}),
    });
    const page = (answer.messages as unknown[]).map(normalizeMessage).filter((message) => message !== null);
    all.push(...page);
    if (page.length < 50) break;
    before = page[page.length - 1]?.id;
  }
  return all.sort(compareMessages).map((message) => message.id);
}

describe("the message list against the stand-in server", () => {
  it("loads, then resyncs away deletions inside the newest page and 60 missed messages through a gap", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const doomed = await bobSends("deleted while Alice is away");
    await bobSends("the newest Alice saw");
    const storage = new MemoryStorage();
    const conversation = createConversation({
      rpc: rpcOf(aliceSocket),
      cache: new MemoryListCache(),
      storage,
      userId: alice,
    });
    const list = () => conversation.store.get().channels[channelId]?.messages.map((message) => message.id) ?? [];

    await conversation.openChannel(channel());
    expect(list()).toContain(doomed.id);

    await bobSocket.request("deleteMessage", { message_id: doomed.id });
    for (let n = 0; n < 10; n += 1) await bobSends(`missed ${n}`);
    await conversation.resyncAfterReconnect(channelId);
    expect(list()).not.toContain(doomed.id);
    expect(list()).toEqual((await history()).slice(-list().length));

    for (let n = 0; n < 60; n += 1) await bobSends(`missed later ${n}`);
    await conversation.resyncAfterReconnect(channelId);
    expect(list().length).toBeGreaterThan(60);
    expect(list()).toEqual((await history()).slice(-list().length));
    vi.restoreAllMocks();
  });

  it("drops a cursor the server refuses and reads the tombstones from the start", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const doomed = await bobSends("deleted before the open");
    await bobSocket.request("deleteMessage", { message_id: doomed.id });
    const storage = new MemoryStorage();
    storage.setItem(DELETED_SINCE_KEY_PREFIX + channelId, "999999");
    const cache = new MemoryListCache();
    await cache.saveCachedMessages([doomed]);
    const conversation = createConversation({ rpc: rpcOf(aliceSocket), cache, storage, userId: alice });
    await conversation.openChannel(channel());
    expect(cache.deleted).toContain(doomed.id);
    expect(storage.getItem(DELETED_SINCE_KEY_PREFIX + channelId)).toMatch(/^\d+$/);
    expect(storage.getItem(DELETED_SINCE_KEY_PREFIX + channelId)).not.toBe("999999");
    vi.restoreAllMocks();
  });
});
