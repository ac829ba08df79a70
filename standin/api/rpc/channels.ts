// Channel and member methods.
import type { Channel, Uuid } from "../../records.ts";
import { PERSONAL_TENANT_ID } from "../../records.ts";
import { activityTime, channelView } from "../../world/views.ts";
import { isPersonalTenant } from "../../world/world.ts";
import type { ChannelRow } from "../../world/world.ts";
import { channelMemberIds, forbidden, memberChannel, notFound, requireChannelAdmin, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

/** The personal workspace for "" or none, else a workspace the user is a member of. */
export function tenantOf(ctx: RpcContext, raw: string | undefined): Uuid {
  if (raw === undefined || isPersonalTenant(raw)) return PERSONAL_TENANT_ID;
  const tenant = ctx.world.tenants.get(raw.toLowerCase());
  if (tenant === undefined) throw notFound("workspace");
  if (!tenant.members.has(ctx.userId)) throw forbidden("not a member of this workspace");
  return tenant.id;
}

/** The workspace the user switched to last, when they are still one of its members. */
function currentWorkspace(ctx: RpcContext): Uuid | null {
  const tenantId = ctx.world.currentTenant.get(ctx.userId);
  if (tenantId === undefined || isPersonalTenant(tenantId)) return null;
  return ctx.world.tenants.get(tenantId)?.members.has(ctx.userId) === true ? tenantId : null;
}

function requireUsers(ctx: RpcContext, userIds: Uuid[]): void {
  for (const userId of userIds) if (!ctx.world.users.has(userId)) throw notFound(`user ${userId}`);
}

/** Tells each member about a new channel with the channel as that member sees it. */
export function announceJoined(ctx: RpcContext, channel: ChannelRow, userIds: Iterable<Uuid>): void {
  for (const userId of userIds)
    ctx.push.toUsers([userId], "channel.joined", { channel: channelView(ctx.world, channel, userId) });
}

function getChannels(ctx: RpcContext, params: Params): { channels: Channel[] } {
  const tenantId = tenantOf(ctx, params.optionalText("tenant_id"));
  const channels = [...ctx.world.channels.values()]
    .filter((channel) => channel.tenant_id === tenantId && channel.members.has(ctx.userId))
    .map((channel) => channelView(ctx.world, channel, ctx.userId))
    .sort((a, b) => (activityTime(a) < activityTime(b) ? 1 : activityTime(a) > activityTime(b) ? -1 : 0));
  return { channels };
}

function createChannel(ctx: RpcContext, params: Params): Channel {
  const type = params.text("type");
  let channel: ChannelRow;
  if (type === "group") {
    const memberIds = params.ids("member_ids");
    requireUsers(ctx, memberIds);
    const tenantId = tenantOf(ctx, params.text("tenant_id"));
    channel = ctx.world.addChannel(
      { type, name: params.text("name").trim(), owner_id: ctx.userId, tenant_id: tenantId },
      memberIds,
    );
  } else if (type === "public") {
    const name = params.text("name").trim();
    if (name === "") throw new RpcFault(400, "a public channel needs a name", "invalid_params");
    // Public channels are a workspace's rooms: they go to the one the user is in now.
    const tenantId = currentWorkspace(ctx);
    if (tenantId === null) throw new RpcFault(400, "public channels belong to a workspace", "invalid_params");
    channel = ctx.world.addChannel(
      {
        type,
        name,
        description: params.optionalText("description")?.trim() ?? "",
        owner_id: ctx.userId,
        tenant_id: tenantId,
      },
      [],
    );
  } else {
    throw new RpcFault(400, `unknown channel type ${type}`, "invalid_params");
  }
  announceJoined(ctx, channel, channel.members.keys());
  return channelView(ctx.world, channel, ctx.userId);
}

function createDirect(ctx: RpcContext, params: Params): Channel {
  const peerId = params.id("user_id");
  requireUsers(ctx, [peerId]);
  let channel = ctx.world.findDirect(ctx.userId, peerId);
  if (channel === undefined) {
    const type = peerId === ctx.userId ? "self" : "direct";
    channel = ctx.world.addChannel({ type, owner_id: ctx.userId, tenant_id: PERSONAL_TENANT_ID }, [peerId]);
    announceJoined(ctx, channel, channel.members.keys());
  }
  return channelView(ctx.world, channel, ctx.userId);
}

function updateChannel(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  requireChannelAdmin(ctx, channel);
  if (params.has("name")) channel.name = params.text("name").trim();
  else if (params.has("avatar_url")) channel.avatar_url = params.optionalText("avatar_url") || null;
  else throw new RpcFault(400, "nothing to update", "invalid_params");
  ctx.push.toUsers(channelMemberIds(channel), "channel.updated", {});
  return {};
}

function deleteChannel(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  if (channel.owner_id !== ctx.userId) throw forbidden("only the owner may delete the channel");
  const members = channelMemberIds(channel);
  ctx.world.deleteChannel(channel.id);
  ctx.push.toUsers(members, "channel.removed", { channel_id: channel.id });
  return {};
}

function transferOwnership(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  if (channel.owner_id !== ctx.userId) throw forbidden("only the owner may hand over the channel");
  const newOwner = channel.members.get(params.id("new_owner_id"));
  if (newOwner === undefined) throw notFound("member");
  channel.owner_id = newOwner.user_id;
  newOwner.role = "admin";
  ctx.push.toUsers(channelMemberIds(channel), "channel.member_updated", {});
  return {};
}

function addMember(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  if (channel.type === "direct" || channel.type === "self")
    throw new RpcFault(400, "members cannot be added here", "invalid_channel_type");
  const userIds = params.ids("user_ids");
  requireUsers(ctx, userIds);
  const before = channelMemberIds(channel);
  const added = ctx.world.addMembers(channel, userIds);
  if (added.length > 0) {
    ctx.push.toUsers(before, "channel.member_added", {});
    announceJoined(ctx, channel, added);
  }
  return {};
}

function removeMember(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const userId = params.id("user_id");
  if (!channel.members.has(userId)) throw notFound("member");
  if (userId !== ctx.userId) {
    requireChannelAdmin(ctx, channel);
    if (userId === channel.owner_id) throw forbidden("the owner cannot be removed");
  }
  channel.members.delete(userId);
  ctx.push.toUsers([userId], "channel.removed", { channel_id: channel.id });
  if (channel.members.size === 0) {
    ctx.world.deleteChannel(channel.id);
    return {};
  }
  if (userId === channel.owner_id) {
    // The owner left: the longest-standing member takes over.
    const [next] = channel.members.values();
    if (next !== undefined) {
      channel.owner_id = next.user_id;
      next.role = "admin";
    }
  }
  ctx.push.toUsers(channelMemberIds(channel), "channel.member_updated", {});
  return {};
}

function setMemberRole(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  requireChannelAdmin(ctx, channel);
  const member = channel.members.get(params.id("user_id"));
  if (member === undefined) throw notFound("member");
  const role = params.text("role");
  if (role !== "admin" && role !== "member") throw new RpcFault(400, "role must be admin or member", "invalid_params");
  member.role = role;
  ctx.push.toUsers(channelMemberIds(channel), "channel.member_updated", {});
  return {};
}

function updateMemberSettings(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const member = channel.members.get(ctx.userId);
  if (member === undefined) throw forbidden("not a member of this channel");
  const settings = params.object("settings");
  if ("pinned_at" in settings) {
    const pinnedAt = settings.pinned_at;
    if (pinnedAt !== null && typeof pinnedAt !== "string")
      throw new RpcFault(400, "pinned_at must be a time or null", "invalid_params");
    member.pinned_at = pinnedAt === null ? null : new Date(pinnedAt).toISOString();
  }
  if ("show_typing_indicator" in settings) {
    if (typeof settings.show_typing_indicator !== "boolean") {
      throw new RpcFault(400, "show_typing_indicator must be true or false", "invalid_params");
    }
    member.show_typing_indicator = settings.show_typing_indicator;
  }
  return {};
}

function updateNotification(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const notification = params.text("notification");
  if (notification !== "all" && notification !== "none")
    throw new RpcFault(400, "notification must be all or none", "invalid_params");
  const member = channel.members.get(ctx.userId);
  if (member !== undefined) member.notification = notification;
  return {};
}

/** The public channels of the user's current workspace whose name or description holds the query. */
function searchPublicChannels(ctx: RpcContext, params: Params): { channels: Channel[] } {
  const query = params.text("query").trim().toLowerCase();
  const limit = Math.max(1, Math.min(100, Math.floor(params.number("limit", 30))));
  const tenantId = currentWorkspace(ctx);
  if (tenantId === null) return { channels: [] };
  const channels = [...ctx.world.channels.values()]
    .filter(
      (channel) =>
        channel.type === "public" &&
        channel.tenant_id === tenantId &&
        (channel.name.toLowerCase().includes(query) || channel.description.toLowerCase().includes(query)),
    )
    .slice(0, limit)
    .map((channel) => channelView(ctx.world, channel, ctx.userId));
  return { channels };
}

function joinPublicChannel(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = ctx.world.channels.get(params.id("channel_id"));
  if (channel === undefined || channel.type !== "public") throw notFound("public channel");
  // Only the workspace's own members may join its rooms.
  if (ctx.world.tenants.get(channel.tenant_id)?.members.has(ctx.userId) !== true)
    throw forbidden("not a member of this channel's workspace");
  const before = channelMemberIds(channel);
  if (ctx.world.addMembers(channel, [ctx.userId]).length > 0) {
    ctx.push.toUsers(before, "channel.member_joined", {});
    announceJoined(ctx, channel, [ctx.userId]);
  }
  return {};
}

export const channelMethods: RpcHandlers = {
  getChannels,
  createChannel,
  createDirect,
  updateChannel,
  deleteChannel,
  transferOwnership,
  addMember,
  removeMember,
  setMemberRole,
  updateMemberSettings,
  updateNotification,
  searchPublicChannels,
  joinPublicChannel,
};
