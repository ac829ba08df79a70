// An article's comments as threads: the top-level comments in the order the
// server gives, and under each comment its replies, in the same order, to
// any depth. A reply whose parent is not among the comments belongs to no
// thread and is not shown; neither is a loop of comments answering each
// other, as none of them is reached from a top-level comment. A comment id
// that comes twice counts once (the first), so that every comment has one
// parent and no loop can be reached from the top.
import type { Comment } from "./types";

interface ThreadIndex {
  topLevel: Comment[];
  replies: Map<string, Comment[]>;
}

const NO_REPLIES: readonly Comment[] = [];

// One index per comment list, so that a long thread is not searched once
// per comment while it is drawn.
const indexes = new WeakMap<readonly Comment[], ThreadIndex>();

function indexOf(comments: readonly Comment[]): ThreadIndex {
  const known = indexes.get(comments);
  if (known !== undefined) return known;
  const index: ThreadIndex = { topLevel: [], replies: new Map() };
  const seen = new Set<string>();
  for (const comment of comments) {
    if (seen.has(comment.id)) continue;
    seen.add(comment.id);
    if (comment.parent_id === undefined || comment.parent_id === "") {
      index.topLevel.push(comment);
      continue;
    }
    const siblings = index.replies.get(comment.parent_id);
    if (siblings === undefined) index.replies.set(comment.parent_id, [comment]);
    else siblings.push(comment);
  }
  indexes.set(comments, index);
  return index;
}

export function topLevelComments(comments: readonly Comment[]): readonly Comment[] {
  return indexOf(comments).topLevel;
}

export function repliesOf(comments: readonly Comment[], commentId: string): readonly Comment[] {
  return indexOf(comments).replies.get(commentId) ?? NO_REPLIES;
}

/** The left indent of a comment: one step per level, no deeper than two, so deep threads stay readable. */
export function commentIndent(depth: number): number {
  return Math.min(Math.max(depth, 0), 2) * 24;
}
