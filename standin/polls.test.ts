import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob } = SEED.users;
let standins: Standins;
let bobSocket: TestSocket;
let pollId: string;

function as(userId: string, method: string, params: Record<string, unknown>) {
  return standins.control.rpcAs(userId, method, params);
}

function metadata(): Record<string, unknown> {
  return standins.world.messages.get(pollId)?.metadata ?? {};
}

function newPoll(extra: Record<string, unknown> = {}): string {
  const answer = as(alice, "sendMessage", {
    channel_id: SEED.channels.aliceBob,
    type: "poll",
    content: "Lunch?",
    metadata: { question: "Lunch?", options: ["Noodles", "Rice", "Soup"], multiple: false, ...extra },
  });
  if (!("result" in answer)) throw new Error(JSON.stringify(answer.error));
  return (answer.result as { id: string }).id;
}

beforeAll(async () => {
  standins = await startStandins();
  bobSocket = await connectAs(standins, bob);
  // The socket counts as Bob's once its first answer came back.
  await bobSocket.request("ping");
});
afterAll(async () => {
  bobSocket.close();
  await standins.stop();
});
beforeEach(() => {
  pollId = newPoll();
  bobSocket.pushes.length = 0;
});

describe("poll methods", () => {
  it("records a vote, replaces it on a second vote and pushes the poll to the members", async () => {
    expect(as(bob, "votePoll", { message_id: pollId, option_indices: [1] })).toEqual({ result: {} });
    const push = await bobSocket.push("message.updated");
    expect(push.payload).toMatchObject({ message: { id: pollId, metadata: { votes: { [bob]: [1] } } } });
    as(bob, "votePoll", { message_id: pollId, option_indices: [2] });
    expect(metadata().votes).toEqual({ [bob]: [2] });
  });

  it("keeps several choices of a multiple-choice poll in the order picked", () => {
    pollId = newPoll({ multiple: true });
    as(bob, "votePoll", { message_id: pollId, option_indices: [2, 0] });
    expect(metadata().votes).toEqual({ [bob]: [2, 0] });
  });

  it.each([
    ["an index out of range", { option_indices: [3] }, 400],
    ["a negative index", { option_indices: [-1] }, 400],
    ["two indices in a single-choice poll", { option_indices: [0, 1] }, 400],
    ["no index", { option_indices: [] }, 400],
  ])("refuses a vote with %s", (_name, params, code) => {
    expect(as(bob, "votePoll", { message_id: pollId, ...params })).toMatchObject({ error: { code } });
    expect(metadata().votes).toEqual({});
  });

  it.each([
    ["closed by its sender", () => as(alice, "closePoll", { message_id: pollId })],
    [
      "past its deadline",
      () => as(alice, "setPollDeadline", { message_id: pollId, closes_at: "2020-01-01T00:00:00Z" }),
    ],
  ])("refuses votes on a poll %s", (_name, close) => {
    expect(close()).toEqual({ result: {} });
    expect(as(bob, "votePoll", { message_id: pollId, option_indices: [0] })).toMatchObject({
      error: { code: 409, reason: "poll_closed" },
    });
  });

  it.each([
    ["close", "closePoll", {}],
    ["edit", "updatePoll", { question: "Dinner?", options: ["A", "B"], multiple: false }],
    ["set the deadline of", "setPollDeadline", { closes_at: "" }],
  ])("lets only the sender %s a poll", (_name, method, params) => {
    const before = structuredClone(metadata());
    expect(as(bob, method, { message_id: pollId, ...params })).toMatchObject({ error: { code: 403 } });
    expect(metadata()).toEqual(before);
    expect(as(alice, method, { message_id: pollId, ...params })).toEqual({ result: {} });
  });

  it("edits the question and options until someone votes", () => {
    as(alice, "updatePoll", { message_id: pollId, question: " Dinner? ", options: ["A", "B"], multiple: true });
    expect(metadata()).toMatchObject({ question: "Dinner?", options: ["A", "B"], multiple: true });
    as(bob, "votePoll", { message_id: pollId, option_indices: [0] });
    expect(
      as(alice, "updatePoll", { message_id: pollId, question: "Later", options: ["C", "D"], multiple: false }),
    ).toMatchObject({ error: { code: 409, reason: "poll_has_votes" } });
    expect(metadata()).toMatchObject({ question: "Dinner?", options: ["A", "B"] });
  });

  it.each([
    ["one option", { question: "Q", options: ["A"], multiple: false }],
    ["eleven options", { question: "Q", options: Array.from({ length: 11 }, (_, i) => `O${i}`), multiple: false }],
    ["a blank option", { question: "Q", options: ["A", " "], multiple: false }],
    ["an empty question", { question: " ", options: ["A", "B"], multiple: false }],
  ])("refuses an edit with %s", (_name, params) => {
    expect(as(alice, "updatePoll", { message_id: pollId, ...params })).toMatchObject({ error: { code: 400 } });
  });

  it("sets, moves and removes the deadline", () => {
    as(alice, "setPollDeadline", { message_id: pollId, closes_at: "2099-05-01T10:00:00+02:00" });
    expect(metadata().closes_at).toBe("2099-05-01T08:00:00.000Z");
    as(alice, "setPollDeadline", { message_id: pollId, closes_at: "" });
    expect(metadata()).not.toHaveProperty("closes_at");
    expect(as(alice, "setPollDeadline", { message_id: pollId, closes_at: "tomorrow" })).toMatchObject({
      error: { code: 400 },
    });
  });

  it("knows no poll in a message of another type", () => {
    const text = standins.control.sendMessage(SEED.channels.aliceBob, alice, "plain");
    expect(as(bob, "votePoll", { message_id: text.id, option_indices: [0] })).toMatchObject({ error: { code: 404 } });
  });
});
