import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";
import { safetyOf } from "./world/safety.ts";

const { alice, bob } = SEED.users;
const channel = SEED.channels.aliceBob;
let standins: Standins;
let socket: TestSocket;

beforeAll(async () => {
  standins = await startStandins();
  socket = await connectAs(standins, alice);
});
afterAll(async () => {
  socket.close();
  await standins.stop();
});

async function send(content: string): Promise<string> {
  return (await socket.request("sendMessage", { channel_id: channel, type: "text", content })).id as string;
}

describe("the pin limit", () => {
  it("refuses a pin beyond the limit and takes one again after an unpin; pinning a pinned one again is no new pin", async () => {
    // Through the control server, as a test in another process sets it.
    const set = (limit: unknown) =>
      fetch(`${standins.urls.control}/pin-limit`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ limit }),
      });
    expect((await set(-1)).status).toBe(400);
    expect((await set(2)).status).toBe(200);
    const [first, second, third] = [await send("pin 1"), await send("pin 2"), await send("pin 3")];
    await socket.request("pinMessage", { message_id: first });
    await socket.request("pinMessage", { message_id: second });
    await socket.request("pinMessage", { message_id: second });
    await expect(socket.request("pinMessage", { message_id: third })).rejects.toMatchObject({
      body: { code: 409, reason: "pin_limit" },
    });
    await socket.request("unpinMessage", { message_id: first });
    await socket.request("pinMessage", { message_id: third });
    expect(standins.world.channels.get(channel)?.pinned).toEqual([third, second]);
  });
});

describe("blocking and reporting", () => {
  it("keeps a block and a report, and refuses an unknown target", async () => {
    await socket.request("blockUser", { user_id: bob });
    const message = await send("report me");
    await socket.request("reportContent", { target_type: "message", target_id: message, reason: "Spam", detail: "" });
    const state = safetyOf(standins.world);
    expect([...(state.blocked.get(alice) ?? [])]).toEqual([bob]);
    expect(state.reports).toEqual([
      { reporterId: alice, targetType: "message", targetId: message, reason: "Spam", detail: "" },
    ]);
    const unknown = "99999999-9999-4999-8999-999999999999";
    await expect(socket.request("blockUser", { user_id: unknown })).rejects.toMatchObject({ body: { code: 404 } });
    await expect(
      socket.request("reportContent", { target_type: "user", target_id: unknown, reason: "", detail: "" }),
    ).rejects.toMatchObject({ body: { code: 404 } });
  });
});
