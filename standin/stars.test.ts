import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError, type TestSocket } from "./testing/socketClient.ts";

const { alice, bob } = SEED.users;
let standins: Standins;
let aliceSocket: TestSocket;
let aliceOtherDevice: TestSocket;
let bobSocket: TestSocket;

async function send(channelId: string, content: string): Promise<string> {
  const sent = await aliceSocket.request("sendMessage", { channel_id: channelId, type: "text", content });
  return String(sent.id);
}

interface StarredPage {
  starred: { id: string; content: string; is_starred: boolean; tags: { name: string; count: number }[] }[];
  count: number;
  has_more: boolean;
}

async function starred(params: Record<string, unknown>, socket = aliceSocket): Promise<StarredPage> {
  const answer = await socket.request("getStarredMessages", { q: "", tag_ids: [], offset: 0, limit: 30, ...params });
  return answer as unknown as StarredPage;
}

async function tagIdsByName(): Promise<Record<string, string>> {
  const { tags } = (await aliceSocket.request("getStarTags")) as { tags: { id: string; name: string }[] };
  return Object.fromEntries(tags.map((tag) => [tag.name, tag.id]));
}

beforeAll(async () => {
  standins = await startStandins();
  aliceSocket = await connectAs(standins, alice);
  aliceOtherDevice = await connectAs(standins, alice);
  bobSocket = await connectAs(standins, bob);
});
afterAll(async () => {
  for (const socket of [aliceSocket, aliceOtherDevice, bobSocket]) socket.close();
  await standins.stop();
});

describe("stars", () => {
  it("are the viewer's own: the starring user sees is_starred, another member does not", async () => {
    const id = await send(SEED.channels.aliceBob, "star me");
    await aliceSocket.request("starMessage", { message_id: id });

    const starredFor = async (socket: TestSocket): Promise<boolean | undefined> => {
      const { messages } = (await socket.request("getMessages", { channel_id: SEED.channels.aliceBob })) as {
        messages: { id: string; is_starred: boolean }[];
      };
      return messages.find((message) => message.id === id)?.is_starred;
    };
    expect(await starredFor(aliceSocket)).toBe(true);
    expect(await starredFor(bobSocket)).toBe(false);

    // An edit reaches each member with their own star.
    await aliceSocket.request("updateMessage", { message_id: id, content: "star me, edited" });
    const update = (await aliceOtherDevice.push("message.updated")).payload as { message: { is_starred: boolean } };
    const bobUpdate = (await bobSocket.push("message.updated")).payload as { message: { is_starred: boolean } };
    expect([update.message.is_starred, bobUpdate.message.is_starred]).toEqual([true, false]);
    await aliceSocket.request("unstarMessage", { message_id: id });
    expect(await starredFor(aliceSocket)).toBe(false);
  });

  it("push starred.updated to the user's other devices only, and only on a change", async () => {
    const id = await send(SEED.channels.aliceSelf, "from the other device");
    const before = aliceSocket.pushesOf("starred.updated").length;
    await aliceOtherDevice.request("starMessage", { message_id: id });
    await aliceSocket.push("starred.updated");
    await aliceOtherDevice.request("starMessage", { message_id: id });
    await aliceOtherDevice.request("unstarMessage", { message_id: id });
    await aliceOtherDevice.request("unstarMessage", { message_id: id });
    await aliceSocket.request("getStarTags");
    expect(aliceSocket.pushesOf("starred.updated").length - before).toBe(2);
    expect(bobSocket.pushesOf("starred.updated")).toEqual([]);
  });

  it.each([
    ["in a channel the user is not in", "bob", 403],
    ["hidden by the user", "alice", 404],
  ])("refuse a message %s", async (_, who, code) => {
    const id = await send(SEED.channels.aliceSelf, `not for ${who}`);
    await aliceSocket.request("hideMessage", { message_id: id });
    const answer = (who === "bob" ? bobSocket : aliceSocket).request("starMessage", { message_id: id });
    await expect(answer).rejects.toBeInstanceOf(RpcAnswerError);
    await expect(answer).rejects.toMatchObject({ body: { code } });
  });
});

describe("getStarredMessages and tags", () => {
  let plan: string;
  let planB: string;
  let lunch: string;
  let team: string;

  beforeAll(async () => {
    plan = await send(SEED.channels.aliceBob, "The release plan");
    planB = await send(SEED.channels.aliceSelf, "Plan B");
    lunch = await send(SEED.channels.aliceSelf, "lunch at noon");
    team = await send(SEED.channels.teamGeneral, "team plan");
    for (const id of [plan, planB, lunch, team]) await aliceSocket.request("starMessage", { message_id: id });
    await aliceSocket.request("setStarTags", { message_id: plan, tags: [" work ", "", "urgent", "WORK"] });
    await aliceSocket.request("setStarTags", { message_id: planB, tags: ["Work"] });
  });

  it("keep tag names trimmed, once each, reusing a tag of the same name in any case", async () => {
    const { tags } = (await aliceSocket.request("getStarTags")) as { tags: { name: string; count: number }[] };
    expect(tags.map(({ name, count }) => [name, count])).toEqual([
      ["work", 2],
      ["urgent", 1],
    ]);
  });

  it.each([
    ["the personal workspace, newest star first", {}, ["lunch at noon", "Plan B", "The release plan"]],
    ["a query, ignoring case and blanks", { q: "  PLAN " }, ["Plan B", "The release plan"]],
    ["a business workspace", { tenant_id: SEED.tenant }, ["team plan"]],
    ["one tag", { tagNames: ["work"] }, ["Plan B", "The release plan"]],
    ["two tags, both carried", { tagNames: ["work", "urgent"] }, ["The release plan"]],
  ])("filter by %s", async (_, filter: { q?: string; tenant_id?: string; tagNames?: string[] }, expected) => {
    const ids = await tagIdsByName();
    const page = await starred({
      ...(filter.q === undefined ? {} : { q: filter.q }),
      ...(filter.tenant_id === undefined ? {} : { tenant_id: filter.tenant_id }),
      tag_ids: (filter.tagNames ?? []).map((name) => ids[name]),
    });
    expect(page.starred.map((entry) => entry.content)).toEqual(expected);
    expect(page.count).toBe(expected.length);
    expect(page.starred.every((entry) => entry.is_starred)).toBe(true);
  });

  it("page by offset and limit with the total count", async () => {
    const first = await starred({ limit: 2 });
    const second = await starred({ limit: 2, offset: 2 });
    expect([first.starred.length, first.count, first.has_more]).toEqual([2, 3, true]);
    expect([second.starred.map((entry) => entry.content), second.has_more]).toEqual([["The release plan"], false]);
    expect(second.starred[0]?.tags.map(({ name, count }) => [name, count])).toEqual([
      ["work", 2],
      ["urgent", 1],
    ]);
  });

  it("drop a tag once no starred message carries it", async () => {
    await aliceSocket.request("unstarMessage", { message_id: plan });
    expect(Object.keys(await tagIdsByName())).toEqual(["work"]);
    await aliceSocket.request("setStarTags", { message_id: planB, tags: [" ", ","] });
    expect(await tagIdsByName()).toEqual({});
  });

  it("refuse tags for a message without the user's star", async () => {
    const answer = bobSocket.request("setStarTags", { message_id: planB, tags: ["mine"] });
    await expect(answer).rejects.toMatchObject({ body: { code: 404 } });
    expect((await starred({}, bobSocket)).count).toBe(0);
  });
});
