import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError, type TestSocket } from "./testing/socketClient.ts";

const { alice, bob } = SEED.users;
const channel = SEED.channels.aliceBob;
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

const inMs = (ms: number) => new Date(Date.now() + ms).toISOString();

interface PushedMessage {
  id: string;
  content: string;
  sender_id: string;
  channel_id: string;
}

function pushedTexts(socket: TestSocket): PushedMessage[] {
  return socket.pushesOf("message.new").map((frame) => (frame.payload as { message: PushedMessage }).message);
}

/** The "message.new" push with that text, once it has come (within a few seconds). */
async function deliveredTo(socket: TestSocket, content: string): Promise<PushedMessage> {
  const deadline = Date.now() + 5000;
  for (;;) {
    const found = pushedTexts(socket).find((message) => message.content === content);
    if (found !== undefined) return found;
    if (Date.now() > deadline) throw new Error(`"${content}" was never delivered`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function listOf(socket: TestSocket): Promise<{ id: string; content: string; scheduled_at: string }[]> {
  const answer = await socket.request("getScheduledMessages", { channel_id: channel });
  return answer.scheduled_messages as { id: string; content: string; scheduled_at: string }[];
}

async function schedule(content: string, scheduledAt: string): Promise<string> {
  await aliceSocket.request("scheduleMessage", {
    channel_id: channel,
    type: "text",
    content,
    scheduled_at: scheduledAt,
  });
  const entry = (await listOf(aliceSocket)).find((row) => row.content === content.trim());
  if (entry === undefined) throw new Error(`"${content}" is not listed`);
  return entry.id;
}

describe("scheduled messages", () => {
  it("are listed soonest first and sent at their time as a stored message pushed to every member", async () => {
    const later = inMs(60 * 60_000);
    await schedule("  see you tomorrow  ", later);
    await schedule("lunch?", inMs(300));
    const listed = await listOf(aliceSocket);
    expect(listed.map((row) => row.content)).toEqual(["lunch?", "see you tomorrow"]);
    expect(listed[1]).toMatchObject({ type: "text", scheduled_at: later });

    const pushed = await deliveredTo(bobSocket, "lunch?");
    expect(pushed).toMatchObject({ sender_id: alice, channel_id: channel });
    await deliveredTo(aliceSocket, "lunch?");
    expect((await listOf(aliceSocket)).map((row) => row.content)).toEqual(["see you tomorrow"]);
    const stored = await bobSocket.request("getMessages", { channel_id: channel, limit: 5 });
    expect((stored.messages as PushedMessage[]).map((message) => message.id)).toContain(pushed.id);
  });

  it("a cancelled entry is never sent, an edited one is sent with its new text at its new time", async () => {
    const cancelled = await schedule("cancel me", inMs(150));
    const edited = await schedule("first draft", inMs(24 * 60 * 60_000));
    await aliceSocket.request("cancelScheduledMessage", { scheduled_message_id: cancelled });
    const newTime = inMs(400);
    const answer = await aliceSocket.request("updateScheduledMessage", {
      scheduled_message_id: edited,
      scheduled_at: newTime,
      content: "final text",
    });
    expect(answer).toEqual({ scheduled_at: newTime });

    // The cancelled one was due first: had it gone, it would be there by now.
    await deliveredTo(bobSocket, "final text");
    const texts = pushedTexts(bobSocket).map((message) => message.content);
    expect(texts).not.toContain("cancel me");
    expect(texts).not.toContain("first draft");
  });

  it("another user neither sees nor changes someone's entries", async () => {
    const id = await schedule("mine only", inMs(60 * 60_000));
    expect(await listOf(bobSocket)).toEqual([]);
    for (const [method, params] of [
      ["cancelScheduledMessage", { scheduled_message_id: id }],
      ["updateScheduledMessage", { scheduled_message_id: id, scheduled_at: inMs(1000), content: "hijacked" }],
    ] as const) {
      await expect(bobSocket.request(method, params)).rejects.toMatchObject({ body: { code: 404 } });
    }
    expect((await listOf(aliceSocket)).find((row) => row.id === id)?.content).toBe("mine only");
  });

  it.each([
    ["a blank text", { type: "text", content: "  ", scheduled_at: inMs(1000) }],
    ["a time that is not one", { type: "text", content: "hi", scheduled_at: "tomorrow-ish" }],
    ["a message that is not text", { type: "poll", content: "hi", scheduled_at: inMs(1000) }],
  ])("refuses %s and keeps nothing", async (_name, params) => {
    const before = await listOf(aliceSocket);
    const answer = aliceSocket.request("scheduleMessage", { channel_id: channel, ...params });
    await expect(answer).rejects.toBeInstanceOf(RpcAnswerError);
    await expect(answer).rejects.toMatchObject({ body: { code: 400 } });
    expect(await listOf(aliceSocket)).toEqual(before);
  });
});
