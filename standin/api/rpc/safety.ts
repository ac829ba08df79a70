// Blocking a user and reporting a message or a user.
import { safetyOf } from "../../world/safety.ts";
import { notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

function blockUser(ctx: RpcContext, params: Params): Record<string, never> {
  const userId = params.id("user_id");
  if (userId === ctx.userId) throw new RpcFault(400, "a user cannot block themselves", "invalid_params");
  if (!ctx.world.users.has(userId)) throw notFound("user");
  const { blocked } = safetyOf(ctx.world);
  const mine = blocked.get(ctx.userId) ?? new Set();
  mine.add(userId);
  blocked.set(ctx.userId, mine);
  return {};
}

/** Only a message the reporter can read may be reported; others answer as unknown, telling nothing of them. */
function messageVisible(ctx: RpcContext, messageId: string): boolean {
  const message = ctx.world.messages.get(messageId);
  if (message === undefined) return false;
  return ctx.world.channels.get(message.channel_id)?.members.has(ctx.userId) === true;
}

function reportContent(ctx: RpcContext, params: Params): Record<string, never> {
  const targetType = params.text("target_type");
  if (targetType !== "message" && targetType !== "user")
    throw new RpcFault(400, "target_type must be message or user", "invalid_params");
  const targetId = params.id("target_id");
  if (targetType === "user" && targetId === ctx.userId)
    throw new RpcFault(400, "a user cannot report themselves", "invalid_params");
  if (!(targetType === "message" ? messageVisible(ctx, targetId) : ctx.world.users.has(targetId)))
    throw notFound(targetType);
  safetyOf(ctx.world).reports.push({
    reporterId: ctx.userId,
    targetType,
    targetId,
    reason: params.optionalText("reason") ?? "",
    detail: params.optionalText("detail") ?? "",
  });
  return {};
}

export const safetyMethods: RpcHandlers = { blockUser, reportContent };
