// @vitest-environment node
// A text sent through the real-time client to the stand-in API server while
// the server holds the send and the socket drops: the held request stores it and its
// push completes the optimistic item: the list and the server each end with
// one message, and the request's late failure changes nothing.
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { RealtimeClient, type SocketLike } from "../server/realtimeClient";
import { normalizeMessage, type User } from "../server/records";
import { reconcileEcho, sendTextMessage, type ListedMessage, type OpenMessageList } from "./textSend";
import { openNodeSocket } from "../server/testing/nodeSocket";

const { alice } = SEED.users;
const channelId = SEED.channels.aliceBob;

let standins: Standins;

beforeAll(async () => {
  standins = await startStandins();
});
afterAll(() => standins.stop());

/** `sent` records the methods written. */
function openSocket(url: string, sent: string[]): SocketLike {
  return openNodeSocket(url, (data) => sent.push(String((JSON.parse(data) as { method?: unknown }).method))).socket;
}

it("lists and stores a text once when the server holds its send and the socket drops", async () => {
  for (const level of ["log", "info", "warn", "error", "debug"] as const)
    vi.spyOn(console, level).mockImplementation(() => {});
  const token = await accessTokenFor(standins, alice);
  const sent: string[] = [];
  const client = new RealtimeClient(
    {
      wsUrl: standins.urls.ws,
      openSocket: (url) => openSocket(url, sent),
      getValidAccessToken: () => Promise.resolve(token),
      refreshAccessToken: () => Promise.resolve(token),
      getRefreshToken: () => null,
      clearTokens: () => Promise.resolve(),
      getDeviceId: () => null,
      getAppVersion: () => Promise.resolve("1.0.60"),
      randomId: () => randomUUID(),
    },
    { window: new EventTarget() },
  );
  try {
    client.connect(token);
    await client.rpc("ping");

    let messages: readonly ListedMessage[] = [];
    const list: OpenMessageList = {
      openChannelId: () => channelId,
      editMessages: (edit) => {
        messages = edit(messages);
      },
    };
    // The list's rule for pushed messages of this channel: the own echo completes the optimistic item.
    client.onPush((frame) => {
      if (frame.type !== "message.new") return;
      const pushed = normalizeMessage(frame.payload.message);
      if (pushed !== null && pushed.channel_id === channelId) messages = reconcileEcho(messages, pushed);
    });

    standins.control.setMethodRule("sendMessage", { delayMs: 1500, times: 1 });
    const clientMsgId = randomUUID();
    const done = sendTextMessage(
      {
        realtime: client,
        user: { id: alice, nickname: "Alice" } as User,
        list,
        pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
        saveMessage: () => Promise.resolve(),
        emitMessageSent: () => {},
        playSentSound: () => {},
        scrollToEnd: () => {},
      },
      { channelId, text: "through the drop", replyTo: null, clientMsgId },
    );
    expect(messages.map((m) => m.id)).toEqual([`pending_${clientMsgId}`]);
    await vi.waitFor(() => expect(sent).toContain("sendMessage"));
    // Let the frame reach the server, which now holds it, then cut the socket.
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(standins.control.dropSockets(alice)).toBe(1);

    // The held request stores the text after the drop; its push reaches the new socket.
    await vi.waitFor(() => expect(messages.map((m) => m.pending?.status ?? "stored")).toEqual(["stored"]), {
      timeout: 10000,
    });
    const storedRows = [...standins.world.messages.values()].filter((row) => row.client_msg_id === clientMsgId);
    expect(storedRows).toHaveLength(1);
    expect(messages.map((m) => m.id)).toEqual([storedRows[0]?.id]);

    // The answer went down with the old socket: the request fails later, and that leaves the list as it is.
    client.disconnect();
    await done;
    expect(messages.map((m) => m.id)).toEqual([storedRows[0]?.id]);
    expect(messages[0]).not.toHaveProperty("pending");
  } finally {
    standins.control.clearMethodRules();
    client.disconnect();
  }
}, 20000);
