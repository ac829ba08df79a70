import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
let standins: Standins;
let aliceSocket: TestSocket;

async function post(path: string, body: unknown): Promise<{ status: number; body: Record<string, unknown> }> {
  const res = await fetch(`${standins.urls.control}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: (await res.json()) as Record<string, unknown> };
}

beforeAll(async () => {
  standins = await startStandins();
  aliceSocket = await connectAs(standins, alice);
});
afterAll(async () => {
  aliceSocket.close();
  await standins.stop();
});

describe("POST /rpc", () => {
  it("runs a method as the user, with the pushes a socket call causes and the call logged", async () => {
    aliceSocket.pushes.length = 0;
    const answer = await post("/rpc", {
      user_id: bob,
      method: "sendMessage",
      params: { channel_id: SEED.channels.aliceBob, type: "text", content: "sent through control" },
    });
    expect(answer.status).toBe(200);
    const sent = answer.body.result as { id: string };
    expect(sent).toMatchObject({ sender_id: bob, content: "sent through control" });
    const push = await aliceSocket.push("message.new");
    expect(push.payload).toMatchObject({ message: { id: sent.id, sender_id: bob } });
    expect(
      standins.control.readLog().some((entry) => entry.name === "sendMessage" && entry.detail?.via === "control"),
    ).toBe(true);
  });

  it("does not apply the rules set for the program's calls", async () => {
    standins.control.setMethodRule("getMe", { error: { code: 503, message: "down" } });
    try {
      const answer = await post("/rpc", { user_id: bob, method: "getMe" });
      expect(answer.body.result).toMatchObject({ id: bob });
    } finally {
      standins.control.clearMethodRules("getMe");
    }
  });

  it.each([
    [
      "a call the method refuses",
      { user_id: carol, method: "getMessages", params: { channel_id: SEED.channels.aliceBob } },
      403,
    ],
    ["an unknown method", { user_id: bob, method: "noSuchMethod" }, 404],
    ["a name every object inherits", { user_id: bob, method: "toString" }, 404],
    ["params of the wrong type", { user_id: bob, method: "sendMessage", params: { channel_id: 7 } }, 400],
  ])("answers %s as the socket's error answer", async (_name, body, code) => {
    const answer = await post("/rpc", body);
    expect(answer.status).toBe(200);
    expect(answer.body.error).toMatchObject({ code });
    expect(answer.body.result).toBeUndefined();
  });

  it.each([
    ["an unknown user", { user_id: "99999999-9999-4999-8999-999999999999", method: "getMe" }, 404],
    ["no method", { user_id: bob }, 400],
    ["params that are not an object", { user_id: bob, method: "getMe", params: [1] }, 400],
  ])("refuses %s", async (_name, body, status) => {
    expect((await post("/rpc", body)).status).toBe(status);
  });
});
