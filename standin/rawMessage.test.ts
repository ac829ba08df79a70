// Server-written messages placed through the control API: stored as given,
// pushed to every member, listed by getMessages, refused for unknown
// channels and senders.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const CALL = { call_type: "video", connected: true, duration: 125, callerId: bob, calleeId: alice };

let standins: Standins;
let aliceSocket: TestSocket;

beforeAll(async () => {
  standins = await startStandins();
  aliceSocket = await connectAs(standins, alice);
});
afterAll(async () => {
  aliceSocket.close();
  await standins.stop();
});

async function post(body: unknown): Promise<{ status: number; answer: Record<string, unknown> }> {
  const response = await fetch(`${standins.urls.control}/message/raw`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: response.status, answer: (await response.json()) as Record<string, unknown> };
}

describe("POST /message/raw", () => {
  it("stores the message as given and pushes it to the members", async () => {
    const { status, answer } = await post({ channel_id: CHANNEL, sender_id: bob, type: "system", metadata: CALL });
    expect(status).toBe(200);
    const message = answer.message as { id: string };
    // The keys as given: the camelCase spelling is not rewritten.
    expect(message).toMatchObject({ type: "system", content: "", sender_id: bob, metadata: CALL, attachments: [] });

    const pushed = await aliceSocket.push("message.new");
    expect(pushed.payload).toMatchObject({ message: { id: message.id, metadata: CALL } });
    const { messages } = await aliceSocket.request("getMessages", { channel_id: CHANNEL, limit: 1 });
    expect(messages).toMatchObject([{ id: message.id, type: "system", metadata: CALL }]);
  });

  it("takes types sendMessage refuses, such as e2e", async () => {
    const { status, answer } = await post({ channel_id: CHANNEL, sender_id: alice, type: "e2e", content: "sealed" });
    expect(status).toBe(200);
    expect(answer.message).toMatchObject({ type: "e2e", content: "sealed", metadata: null });
  });

  it.each<[string, Record<string, unknown>, number]>([
    ["an unknown channel", { channel_id: "00000000-0000-4000-8000-00000000dead", sender_id: bob }, 404],
    ["an unknown sender", { channel_id: CHANNEL, sender_id: "00000000-0000-4000-8000-00000000beef" }, 404],
    ["a sender outside the channel", { channel_id: CHANNEL, sender_id: carol }, 403],
    ["metadata that is no object", { channel_id: CHANNEL, sender_id: bob, metadata: [1] }, 400],
    ["no type", { channel_id: CHANNEL, sender_id: bob, type: undefined }, 400],
  ])("refuses %s", async (_, body, status) => {
    expect((await post({ type: "system", ...body })).status).toBe(status);
  });
});
