// Scheduled messages: a user's texts for a channel, kept until their time
// and then stored and pushed as "message.new" exactly as a send would be.
// Each user sees and changes only their own entries.
import type { IsoTime, Uuid } from "../../records.ts";
import { messageView } from "../../world/views.ts";
import { isPersonalTenant } from "../../world/world.ts";
import { scheduledOf, type ScheduledRow } from "../../world/scheduled.ts";
import { channelMemberIds, memberChannel, notFound, RpcFault } from "./core.ts";
import type { Params, Pusher, RpcContext, RpcHandlers } from "./core.ts";
import type { World } from "../../world/world.ts";

function contentOf(params: Params): string {
  const content = params.text("content").trim();
  if (content === "") throw new RpcFault(400, "content is required", "invalid_params");
  return content;
}

function timeOf(params: Params): IsoTime {
  const ms = Date.parse(params.text("scheduled_at"));
  if (Number.isNaN(ms)) throw new RpcFault(400, "scheduled_at must be a date and time", "invalid_params");
  return new Date(ms).toISOString();
}

/** The user's own entry; anyone else's is as unknown as a missing one. */
function ownEntry(ctx: RpcContext, id: Uuid): ScheduledRow {
  const row = scheduledOf(ctx.world).get(id);
  if (row === undefined || row.sender_id !== ctx.userId) throw notFound("scheduled message");
  return row;
}

/**
 * Sends the entry as its sender. A sender who has left the channel (or a
 * channel gone meanwhile) sends nothing.
 */
function deliverer(world: World, push: Pusher): (row: ScheduledRow) => void {
  return (row) => {
    const channel = world.channels.get(row.channel_id);
    if (channel === undefined || !channel.members.has(row.sender_id)) return;
    const message = world.addMessage({
      channel_id: channel.id,
      sender_id: row.sender_id,
      type: row.type,
      content: row.content,
      attachments: [],
      metadata: null,
      reply_to_id: null,
    });
    const tenant = isPersonalTenant(channel.tenant_id) ? {} : { tenant_id: channel.tenant_id };
    push.toUsers(channelMemberIds(channel), "message.new", { message: messageView(world, message), ...tenant });
  };
}

export const scheduledMethods: RpcHandlers = {
  scheduleMessage: (ctx, params) => {
    const channel = memberChannel(ctx, params.id("channel_id"));
    if (params.text("type") !== "text")
      throw new RpcFault(400, "only text messages can be scheduled", "invalid_params");
    const fields = {
      channel_id: channel.id,
      sender_id: ctx.userId,
      type: "text" as const,
      content: contentOf(params),
      scheduled_at: timeOf(params),
    };
    scheduledOf(ctx.world).add(fields, deliverer(ctx.world, ctx.push));
    return {};
  },

  getScheduledMessages: (ctx, params) => {
    const channel = memberChannel(ctx, params.id("channel_id"));
    const rows = scheduledOf(ctx.world).pendingFor(channel.id, ctx.userId);
    return {
      scheduled_messages: rows.map(({ id, type, content, scheduled_at }) => ({ id, type, content, scheduled_at })),
    };
  },

  updateScheduledMessage: (ctx, params) => {
    const row = ownEntry(ctx, params.id("scheduled_message_id"));
    const content = contentOf(params);
    const scheduledAt = timeOf(params);
    scheduledOf(ctx.world).update(row, content, scheduledAt, deliverer(ctx.world, ctx.push));
    return { scheduled_at: row.scheduled_at };
  },

  cancelScheduledMessage: (ctx, params) => {
    const row = ownEntry(ctx, params.id("scheduled_message_id"));
    scheduledOf(ctx.world).remove(row.id);
    return {};
  },
};
