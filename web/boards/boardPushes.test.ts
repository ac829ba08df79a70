import { describe, expect, it } from "vitest";

import type { PushFrame } from "../server/rpcCatalogue";
import { boardPushEffect, type BoardPushContext, type BoardPushEffect } from "./boardPushes";

const NOTHING: BoardPushEffect = {
  reloadList: false,
  dropOpenArticle: false,
  leaveDetail: false,
  refreshOpenArticle: false,
  scroll: null,
};
const RELOAD: BoardPushEffect = { ...NOTHING, reloadList: true };

function push(type: string, payload: Record<string, unknown>): PushFrame {
  return { type, payload } as unknown as PushFrame;
}

function context(fields: Partial<BoardPushContext> = {}): BoardPushContext {
  return {
    boardId: "b1",
    openArticleId: "a1",
    viewMode: "detail",
    distanceFromBottom: 500,
    takeOwnEcho: () => false,
    ...fields,
  };
}

const onA1 = { board_id: "b1", article_id: "a1" };
const onA2 = { board_id: "b1", article_id: "a2" };

describe("what a board push does to the pane", () => {
  it.each<{ name: string; push: PushFrame; context?: Partial<BoardPushContext>; effect: BoardPushEffect }>([
    { name: "a push of another kind", push: push("message.new", onA1), effect: NOTHING },
    {
      name: "a push about another board",
      push: push("board.article.updated", { ...onA1, board_id: "b2" }),
      effect: NOTHING,
    },
    {
      name: "a board push without a board id",
      push: push("board.article.updated", { article_id: "a1" }),
      effect: NOTHING,
    },
    {
      name: "a board push with a payload of no shape",
      push: push("board.article.created", null as never),
      effect: NOTHING,
    },
    {
      name: "the echo of the pane's own edit",
      push: push("board.article.updated", onA1),
      context: { takeOwnEcho: (id) => id === "a1" },
      effect: NOTHING,
    },
    { name: "another article created", push: push("board.article.created", onA2), effect: RELOAD },
    { name: "another article updated", push: push("board.article.updated", onA2), effect: RELOAD },
    { name: "another article deleted", push: push("board.article.deleted", onA2), effect: RELOAD },
    {
      name: "the open article updated by someone else",
      push: push("board.article.updated", onA1),
      effect: { ...RELOAD, refreshOpenArticle: true },
    },
    {
      name: "the open article deleted while it is shown",
      push: push("board.article.deleted", onA1),
      effect: { ...RELOAD, dropOpenArticle: true, leaveDetail: true },
    },
    {
      name: "the article being edited deleted: the composer stays open",
      push: push("board.article.deleted", onA1),
      context: { viewMode: "create", distanceFromBottom: null },
      effect: { ...RELOAD, dropOpenArticle: true },
    },
    {
      name: "a comment while the reader is in the middle of the thread",
      push: push("board.comment.created", { ...onA1, comment_id: "c9" }),
      effect: { ...RELOAD, refreshOpenArticle: true },
    },
    {
      name: "a comment while the reader is at the end follows it",
      push: push("board.comment.created", { ...onA1, comment_id: "c9" }),
      context: { distanceFromBottom: 120 },
      effect: { ...RELOAD, refreshOpenArticle: true, scroll: { commentId: "c9" } },
    },
    {
      name: "a comment without its id at the end scrolls to the bottom",
      push: push("board.comment.created", onA1),
      context: { distanceFromBottom: 0 },
      effect: { ...RELOAD, refreshOpenArticle: true, scroll: { bottom: true } },
    },
    {
      name: "a comment just beyond the follow distance does not scroll",
      push: push("board.comment.created", { ...onA1, comment_id: "c9" }),
      context: { distanceFromBottom: 121 },
      effect: { ...RELOAD, refreshOpenArticle: true },
    },
    {
      name: "a comment on another article only changes the counts",
      push: push("board.comment.created", { ...onA2, comment_id: "c9" }),
      context: { distanceFromBottom: 0 },
      effect: RELOAD,
    },
    {
      name: "a comment on the article being edited only changes the counts",
      push: push("board.comment.created", { ...onA1, comment_id: "c9" }),
      context: { viewMode: "create", distanceFromBottom: null },
      effect: RELOAD,
    },
    {
      name: "another board push on the open article refreshes it without scrolling",
      push: push("board.comment.deleted", onA1),
      context: { distanceFromBottom: 0 },
      effect: { ...RELOAD, refreshOpenArticle: true },
    },
  ])("$name", ({ push, context: fields, effect }) => {
    expect(boardPushEffect(push, context(fields))).toEqual(effect);
  });

  it("forgets the echo only for a push of this board that names the article", () => {
    const asked: string[] = [];
    const takeOwnEcho = (id: string) => {
      asked.push(id);
      return true;
    };
    boardPushEffect(push("board.article.updated", { ...onA1, board_id: "b2" }), context({ takeOwnEcho }));
    boardPushEffect(push("board.article.created", { board_id: "b1" }), context({ takeOwnEcho }));
    boardPushEffect(push("board.article.deleted", onA2), context({ takeOwnEcho }));
    expect(asked).toEqual(["a2"]);
  });
});
