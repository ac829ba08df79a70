import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addHistoryChannel, SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { PERSONAL_TENANT_ID } from "./records.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const COUNT = 10_000;
let standins: Standins;
let socket: TestSocket;
let channelId: string;

interface Listed {
  id: string;
  created_at: string;
  content: string;
}

const page = async (params: Record<string, unknown>): Promise<Listed[]> =>
  (await socket.request("getMessages", { channel_id: channelId, limit: 50, ...params })).messages as Listed[];

beforeAll(async () => {
  standins = await startStandins();
  socket = await connectAs(standins, SEED.users.alice);
  channelId = addHistoryChannel(standins.world, COUNT);
});
afterAll(async () => {
  socket.close();
  await standins.stop();
});

describe("a channel with a long history", () => {
  it("is listed read, and pages back through every message in time order", async () => {
    const { channels } = await socket.request("getChannels", { tenant_id: PERSONAL_TENANT_ID });
    const listed = (channels as { id: string; name: string; unread_count: number }[]).find(
      (channel) => channel.id === channelId,
    );
    expect(listed).toMatchObject({ name: "History 1", unread_count: 0 });

    const seen: Listed[] = [];
    let batch = await page({});
    while (batch.length > 0) {
      seen.push(...batch);
      batch = await page({ before: batch.at(-1)?.id });
    }
    expect(seen).toHaveLength(COUNT);
    expect(new Set(seen.map((message) => message.id)).size).toBe(COUNT);
    const times = seen.map((message) => Date.parse(message.created_at));
    expect(times.every((time, i) => i === 0 || time < (times[i - 1] ?? 0))).toBe(true);
    expect(times[0]).toBeLessThan(Date.now());
  });

  it("puts a message sent now after the history, and numbers a second channel on", async () => {
    const sent = standins.control.sendMessage(channelId, SEED.users.bob, "newest");
    const [newest] = await page({});
    expect(newest).toMatchObject({ id: sent.id, content: "newest" });
    const second = addHistoryChannel(standins.world, 3);
    expect(standins.world.channels.get(second)?.name).toBe("History 2");
  });
});
