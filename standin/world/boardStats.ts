// How many boards and posts each channel has, as tests set them: the board
// area of the stand-in does not exist, but leaving or deleting a channel
// asks for these counts.
import type { Uuid } from "../records.ts";

export interface BoardCounts {
  board_count: number;
  article_count: number;
}

const NONE: BoardCounts = { board_count: 0, article_count: 0 };

export class BoardStats {
  private readonly byChannel = new Map<Uuid, BoardCounts>();

  of(channelId: Uuid): BoardCounts {
    return { ...(this.byChannel.get(channelId) ?? NONE) };
  }

  set(channelId: Uuid, counts: BoardCounts): void {
    this.byChannel.set(channelId, { ...counts });
  }
}
