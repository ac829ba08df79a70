// Invite codes: a user's friend invitation makes the two friends and opens
// their direct conversation; a workspace's invitation makes a member. The
// link of either is the public web site's "/i/<code>" address.
import type { RpcResult, Uuid } from "../../records.ts";
import { PERSONAL_TENANT_ID } from "../../records.ts";
import type { InviteTarget } from "../../world/friends.ts";
import { inviteCodeOf, inviteUrl, replaceInviteCode } from "../../world/inviteLinks.ts";
import { isPersonalTenant } from "../../world/world.ts";
import { announceJoined } from "./channels.ts";
import { forbidden, notFound, RpcFault } from "./core.ts";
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

/** The caller's own friend invitation, or that of the workspace they are in now. */
function inviteTargetOf(ctx: RpcContext, type: string, regenerate: boolean): { target: InviteTarget; name: string } {
  if (type === "friend") {
    const user = ctx.world.users.get(ctx.userId);
    if (user === undefined) throw notFound("user");
    return { target: { type, userId: user.id }, name: user.username || user.nickname };
  }
  if (type !== "tenant") throw new RpcFault(400, "type must be friend or tenant", "invalid_params");
  const tenantId = ctx.world.currentTenant.get(ctx.userId) ?? PERSONAL_TENANT_ID;
  if (isPersonalTenant(tenantId)) throw new RpcFault(400, "no workspace is current", "invalid_params");
  const tenant = ctx.world.tenants.get(tenantId);
  if (tenant === undefined) throw notFound("workspace");
  const role = tenant.members.get(ctx.userId);
  if (role === undefined) throw forbidden("not a member of this workspace");
  // Every member may share the link; only those who manage the workspace may void it for everyone.
  if (regenerate && role !== "owner" && role !== "admin")
    throw forbidden("only the owner or an admin may reset the workspace's invite link");
  return { target: { type, tenantId: tenant.id }, name: tenant.slug };
}

function createInviteLink(ctx: RpcContext, params: Params): { url: string } {
  const regenerate = params.has("regenerate") && params.bool("regenerate");
  const { target, name } = inviteTargetOf(ctx, params.text("type"), regenerate);
  const code = regenerate ? replaceInviteCode(ctx.world, target, name) : inviteCodeOf(ctx.world, target, name);
  return { url: inviteUrl(ctx.world, code) };
}

export const inviteMethods: RpcHandlers = { redeemInvite, createInviteLink };
