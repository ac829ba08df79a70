// Invite codes: a user's friend invitation makes the two friends and opens
// their direct conversation; a workspace's invitation makes a member.
import type { RpcResult, Uuid } from "../../records.ts";
import { PERSONAL_TENANT_ID } from "../../records.ts";
import { announceJoined } from "./channels.ts";
import { notFound } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

type Redemption = RpcResult<"redeemInvite">;

function befriend(ctx: RpcContext, friendId: Uuid): Redemption {
  if (friendId === ctx.userId) return { type: "friend", status: "self" };
  if (!ctx.world.users.has(friendId)) throw notFound("invite");
  if (!ctx.world.friends.add(ctx.userId, friendId)) return { type: "friend", status: "already" };
  let channel = ctx.world.findDirect(ctx.userId, friendId);
  if (channel === undefined) {
    channel = ctx.world.addChannel({ type: "direct", owner_id: ctx.userId, tenant_id: PERSONAL_TENANT_ID }, [friendId]);
    announceJoined(ctx, channel, channel.members.keys());
  }
  ctx.push.toUsers([ctx.userId, friendId], "friend.added", {});
  return { type: "friend", status: "added", channel_id: channel.id };
}

function join(ctx: RpcContext, tenantId: Uuid): Redemption {
  const tenant = ctx.world.tenants.get(tenantId);
  if (tenant === undefined) throw notFound("invite");
  if (tenant.members.has(ctx.userId)) return { type: "tenant", status: "already" };
  tenant.members.set(ctx.userId, "member");
  ctx.push.toUsers(tenant.members.keys(), "tenant.member_added", {});
  return { type: "tenant", status: "joined" };
}

function redeemInvite(ctx: RpcContext, params: Params): Redemption {
  const target = ctx.world.inviteCodes.get(params.text("code").trim());
  if (target === undefined) throw notFound("invite");
  return target.type === "friend" ? befriend(ctx, target.userId) : join(ctx, target.tenantId);
}

export const inviteMethods: RpcHandlers = { redeemInvite };
