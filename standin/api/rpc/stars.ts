// Starred messages and their tags. Every change is pushed as "starred.updated"
// to the user's own sockets, so the user's other devices reload their lists.
import type { StarredMessage, StarTag, Uuid } from "../../records.ts";
import { messageViewFor } from "../../world/views.ts";
import { isPersonalTenant } from "../../world/world.ts";
import type { MessageRow, World } from "../../world/world.ts";
import { memberChannel, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

const PAGE_LIMIT_MAX = 100;

function announce(ctx: RpcContext): void {
  ctx.push.toUsers([ctx.userId], "starred.updated", {});
}

/** The message, when the user may see it: a member of its channel, not hidden for them. */
function visibleMessage(world: World, userId: Uuid, messageId: Uuid): MessageRow | undefined {
  const message = world.messages.get(messageId);
  if (message === undefined || message.hidden_for.has(userId)) return undefined;
  return world.channels.get(message.channel_id)?.members.has(userId) === true ? message : undefined;
}

function tagsWithCounts(world: World, userId: Uuid): StarTag[] {
  const counts = new Map<Uuid, number>();
  for (const messageId of world.stars.starredIds(userId)) {
    if (visibleMessage(world, userId, messageId) === undefined) continue;
    for (const tag of world.stars.tagsOf(userId, messageId)) counts.set(tag.id, (counts.get(tag.id) ?? 0) + 1);
  }
  return world.stars
    .tags(userId)
    .map((tag) => ({ ...tag, count: counts.get(tag.id) ?? 0 }))
    .filter((tag) => tag.count > 0);
}

function starMessage(ctx: RpcContext, params: Params): Record<string, never> {
  const messageId = params.id("message_id");
  const message = ctx.world.messages.get(messageId);
  if (message === undefined || message.hidden_for.has(ctx.userId)) throw notFound("message");
  memberChannel(ctx, message.channel_id);
  if (ctx.world.stars.star(ctx.userId, messageId)) announce(ctx);
  return {};
}

// Taking a star off needs no access to the message: one that was deleted
// or left behind in a channel the user quit can still be unstarred.
function unstarMessage(ctx: RpcContext, params: Params): Record<string, never> {
  if (ctx.world.stars.unstar(ctx.userId, params.id("message_id"))) announce(ctx);
  return {};
}

function setStarTags(ctx: RpcContext, params: Params): Record<string, never> {
  const messageId = params.id("message_id");
  if (!ctx.world.stars.has(ctx.userId, messageId)) throw notFound("starred message");
  const names = params.list("tags").map((name, index) => {
    if (typeof name !== "string") throw new RpcFault(400, `tags[${index}] must be a text`, "invalid_params");
    return name;
  });
  ctx.world.stars.setTags(ctx.userId, messageId, names);
  announce(ctx);
  return {};
}

function getStarredMessages(
  ctx: RpcContext,
  params: Params,
): { starred: StarredMessage[]; count: number; has_more: boolean } {
  const { world, userId } = ctx;
  const query = (params.optionalText("q") ?? "").trim().toLowerCase();
  const tagIds = params.has("tag_ids") ? params.ids("tag_ids") : [];
  const tenant = params.optionalText("tenant_id") ?? "";
  const offset = Math.max(0, Math.floor(params.number("offset", 0)));
  const limit = Math.max(1, Math.min(PAGE_LIMIT_MAX, Math.floor(params.number("limit", 30))));
  const counts = new Map(tagsWithCounts(world, userId).map((tag) => [tag.id, tag.count]));

  const matching = world.stars.starredIds(userId).flatMap((messageId) => {
    const message = visibleMessage(world, userId, messageId);
    if (message === undefined) return [];
    const channelTenant = world.channels.get(message.channel_id)?.tenant_id ?? "";
    const inTenant = isPersonalTenant(tenant) ? isPersonalTenant(channelTenant) : channelTenant === tenant;
    if (!inTenant || (query !== "" && !message.content.toLowerCase().includes(query))) return [];
    const tags = world.stars.tagsOf(userId, messageId);
    // A message matches a tag filter only when it carries every selected tag.
    if (!tagIds.every((id) => tags.some((tag) => tag.id === id))) return [];
    return [{ message, tags }];
  });
  const page = matching.slice(offset, offset + limit);
  return {
    starred: page.map(({ message, tags }) => ({
      ...messageViewFor(world, message, userId),
      tags: tags.map((tag) => ({ ...tag, count: counts.get(tag.id) ?? 0 })),
    })),
    count: matching.length,
    has_more: offset + page.length < matching.length,
  };
}

export const starMethods: RpcHandlers = {
  starMessage,
  unstarMessage,
  setStarTags,
  getStarTags: (ctx) => ({ tags: tagsWithCounts(ctx.world, ctx.userId) }),
  getStarredMessages,
};
