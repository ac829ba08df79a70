// How many boards and posts each channel has, asked before a channel is left
// or deleted: counted from the channel's boards, unless a test set the counts
// for the channel, which then win.
import type { Uuid } from "../records.ts";
import type { BoardState } from "./boards.ts";

export interface BoardCounts {
  board_count: number;
  article_count: number;
}

export class BoardStats {
  private readonly byChannel = new Map<Uuid, BoardCounts>();

  /** The counts of the channel's boards in `state`, or those set for the channel. */
  of(channelId: Uuid, state: BoardState): BoardCounts {
    const set = this.byChannel.get(channelId);
    if (set !== undefined) return { ...set };
    const boards = [...state.boards.values()].filter((board) => board.channel_id === channelId);
    const ids = new Set(boards.map((board) => board.id));
    const articles = [...state.articles.values()].filter((article) => ids.has(article.board_id)).length;
    return { board_count: boards.length, article_count: articles };
  }

  set(channelId: Uuid, counts: BoardCounts): void {
    this.byChannel.set(channelId, { ...counts });
  }
}
