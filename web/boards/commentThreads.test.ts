import { describe, expect, it } from "vitest";

import { commentIndent, repliesOf, topLevelComments } from "./commentThreads";
import type { Comment } from "./types";
import { comment } from "./testing/records";

/** Each thread drawn as "id" lines indented by depth, the way the article view walks it. */
function outline(comments: Comment[]): string[] {
  const lines: string[] = [];
  const walk = (list: readonly Comment[], depth: number) => {
    for (const entry of list) {
      lines.push(`${"  ".repeat(depth)}${entry.id}`);
      walk(repliesOf(comments, entry.id), depth + 1);
    }
  };
  walk(topLevelComments(comments), 0);
  return lines;
}

describe("comment threads", () => {
  it.each<{ name: string; comments: Comment[]; shown: string[] }>([
    {
      name: "top-level comments and replies keep the server's order, to any depth",
      comments: [
        comment("a"),
        comment("b"),
        comment("a1", { parent_id: "a" }),
        comment("a1x", { parent_id: "a1" }),
        comment("a2", { parent_id: "a" }),
        comment("a1xy", { parent_id: "a1x" }),
      ],
      shown: ["a", "  a1", "    a1x", "      a1xy", "  a2", "b"],
    },
    {
      name: "a reply whose parent is not in the list is not shown, nor are its replies",
      comments: [comment("a"), comment("lost", { parent_id: "gone" }), comment("lost1", { parent_id: "lost" })],
      shown: ["a"],
    },
    {
      name: "comments answering each other in a loop are not shown",
      comments: [comment("a"), comment("x", { parent_id: "y" }), comment("y", { parent_id: "x" })],
      shown: ["a"],
    },
    {
      name: "an id that comes twice counts once, so a loop through it is not drawn forever",
      comments: [comment("a"), comment("b", { parent_id: "a" }), comment("a", { parent_id: "b" })],
      shown: ["a", "  b"],
    },
    {
      name: "an empty parent id is a top-level comment",
      comments: [comment("a", { parent_id: "" })],
      shown: ["a"],
    },
  ])("$name", ({ comments, shown }) => {
    expect(outline(comments)).toEqual(shown);
  });

  it("walks a thread thousands of replies deep", () => {
    const comments = [comment("c0")];
    for (let depth = 1; depth < 3000; depth += 1) comments.push(comment(`c${depth}`, { parent_id: `c${depth - 1}` }));
    expect(outline(comments)).toHaveLength(3000);
  });

  it.each([
    [0, 0],
    [1, 24],
    [2, 48],
    [3, 48],
    [40, 48],
  ])("a comment at depth %i is indented %i px", (depth, indent) => {
    expect(commentIndent(depth)).toBe(indent);
  });
});
