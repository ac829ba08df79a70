import { beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Channel } from "../server/records";
import { channel, ME, named } from "../widgets/testing/channels";
import { fetchBoardDeleteAck, leaveLabel, leaveStep, needsBoardAck, type Rpc } from "./leaveDecision";

beforeAll(() => initTranslator("en"));

const ACK = "boards ack";

function owned(type: string, others: string[], owner = ME, fields: Record<string, unknown> = {}): Channel {
  return channel(type, { owner_id: owner, name: "Room", ...fields }, named(...others));
}

describe("leaving a conversation", () => {
  it.each<[string, Channel, string | null, unknown]>([
    ["the owner of a group of three", owned("group", ["Bob", "Carol"]), null, { kind: "ownerDialog" }],
    ["the owner of a public channel with members", owned("public", ["Bob"]), null, { kind: "ownerDialog" }],
    [
      "the owner of a public channel whose list holds only some members",
      owned("public", [], ME, { member_count: 40 }),
      null,
      { kind: "ownerDialog" },
    ],
    [
      "a member of a group",
      owned("group", ["Bob"], "u-Bob"),
      null,
      { kind: "ask", message: "Leave this channel?", title: "OK", okLabel: "Leave" },
    ],
    [
      "a member of a public channel",
      owned("public", ["Bob"], "u-Bob"),
      null,
      { kind: "ask", message: "Leave this channel?", title: "OK", okLabel: "Leave" },
    ],
    [
      "one side of a direct chat",
      owned("direct", ["Bob"]),
      null,
      {
        kind: "ask",
        message: "Leave this chat? It will be removed from your chat list.",
        title: "OK",
        okLabel: "Leave",
      },
    ],
    ["the only member of a group without boards", owned("group", []), null, { kind: "confirmDelete", ack: null }],
    ["the only member of a group with boards", owned("group", []), ACK, { kind: "confirmDelete", ack: ACK }],
    [
      "the only member of a direct chat without boards",
      owned("direct", []),
      null,
      {
        kind: "ask",
        message: "You're the only member left. Leaving deletes this chat and its messages for good.",
        title: "Delete this chat?",
        okLabel: "Delete chat",
      },
    ],
    ["the only member of a direct chat with boards", owned("direct", []), ACK, { kind: "confirmDelete", ack: ACK }],
  ])("%s", (_name, room, ack, step) => {
    expect(leaveStep(room, ME, ack)).toEqual(step);
  });

  it.each<[string, Channel, string, boolean]>([
    ["a group with others", owned("group", ["Bob"], "u-Bob"), "Leave group", false],
    ["a group alone", owned("group", []), "Delete group", true],
    ["a direct chat", owned("direct", ["Bob"]), "Leave chat", false],
    ["a direct chat alone", owned("direct", []), "Delete chat", true],
    ["an owned group with others (the owner's dialog needs no boards)", owned("group", ["Bob"]), "Leave group", false],
  ])("labels %s and fetches boards only for a last member", (_name, room, label, fetchesBoards) => {
    expect(leaveLabel(room)).toBe(label);
    expect(needsBoardAck(room, ME)).toBe(fetchesBoards);
  });
});

describe("the board acknowledgement", () => {
  const rpcAnswering = (answer: () => Promise<unknown>) => vi.fn(answer) as unknown as Rpc;

  it.each<[string, unknown, string | null]>([
    [
      "boards and posts",
      { board_count: 2, article_count: 7 },
      "I understand that its boards (2) and posts (7) will also be permanently deleted",
    ],
    [
      "boards without a post count",
      { board_count: 1 },
      "I understand that its boards (1) and posts (0) will also be permanently deleted",
    ],
    ["no boards", { board_count: 0, article_count: 3 }, null],
    ["an answer without counts", {}, null],
  ])("for %s", async (_name, answer, text) => {
    const rpc = rpcAnswering(() => Promise.resolve(answer));
    await expect(fetchBoardDeleteAck(rpc, "c-1")).resolves.toBe(text);
    expect(rpc).toHaveBeenCalledWith("getChannelBoardStats", { channel_id: "c-1" });
  });

  it("is logged and asks nothing when the look-up fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(
      fetchBoardDeleteAck(
        rpcAnswering(() => Promise.reject(new Error("down"))),
        "c-1",
      ),
    ).resolves.toBeNull();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
