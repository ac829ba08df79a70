// The board counts of a channel, asked before it is deleted.
import { boardsOf } from "../../world/boards.ts";
import { memberChannel } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

function getChannelBoardStats(ctx: RpcContext, params: Params): { board_count: number; article_count: number } {
  const channel = memberChannel(ctx, params.id("channel_id"));
  return ctx.world.boardStats.of(channel.id, boardsOf(ctx.world));
}

export const channelBoardMethods: RpcHandlers = { getChannelBoardStats };
