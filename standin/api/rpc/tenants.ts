// Workspace methods. The personal workspace is implicit: every user has it,
// it has no member list and it cannot be changed.
import type { Uuid } from "../../records.ts";
import { PERSONAL_TENANT_ID } from "../../records.ts";
import { personalTenantView, tenantMembersView, tenantView } from "../../world/views.ts";
import { isPersonalTenant } from "../../world/world.ts";
import type { TenantRow } from "../../world/world.ts";
import { forbidden, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

const SLUG = /^[a-z0-9][a-z0-9-]{1,48}[a-z0-9]$/;

function memberTenant(ctx: RpcContext, tenantId: Uuid): TenantRow {
  const tenant = ctx.world.tenants.get(tenantId);
  if (tenant === undefined) throw notFound("workspace");
  if (!tenant.members.has(ctx.userId)) throw forbidden("not a member of this workspace");
  return tenant;
}

function requireTenantAdmin(ctx: RpcContext, tenant: TenantRow): void {
  const role = tenant.members.get(ctx.userId);
  if (role !== "owner" && role !== "admin") throw forbidden("only the owner or an admin may do this");
}

function slugTaken(ctx: RpcContext, slug: string): boolean {
  for (const tenant of ctx.world.tenants.values()) if (tenant.slug === slug) return true;
  return false;
}

function switchTenant(ctx: RpcContext, params: Params): Record<string, never> {
  const tenantId = params.text("tenant_id");
  if (!isPersonalTenant(tenantId)) memberTenant(ctx, params.id("tenant_id"));
  ctx.world.currentTenant.set(ctx.userId, isPersonalTenant(tenantId) ? PERSONAL_TENANT_ID : tenantId.toLowerCase());
  return {};
}

function createTenant(ctx: RpcContext, params: Params): { id: Uuid } {
  const name = params.text("name").trim();
  const slug = params.text("slug").trim();
  if (name === "") throw new RpcFault(400, "name is required", "invalid_params");
  if (!SLUG.test(slug)) throw new RpcFault(400, "slug must be 3 to 50 of a-z, 0-9 and -", "invalid_slug");
  if (slugTaken(ctx, slug)) throw new RpcFault(409, "slug is taken", "slug_taken");
  const tenant = ctx.world.addTenant({
    name,
    slug,
    owner_id: ctx.userId,
    description: params.optionalText("description")?.trim() ?? "",
  });
  ctx.push.toUsers([ctx.userId], "tenant.updated", {});
  return { id: tenant.id };
}

function updateTenant(ctx: RpcContext, params: Params): Record<string, never> {
  const tenant = memberTenant(ctx, params.id("tenant_id"));
  requireTenantAdmin(ctx, tenant);
  const name = params.text("name").trim();
  if (name === "") throw new RpcFault(400, "name is required", "invalid_params");
  tenant.name = name;
  tenant.description = params.optionalText("description")?.trim() ?? tenant.description;
  ctx.push.toUsers(tenant.members.keys(), "tenant.updated", {});
  return {};
}

function deleteTenant(ctx: RpcContext, params: Params): Record<string, never> {
  const tenant = memberTenant(ctx, params.id("tenant_id"));
  if (tenant.owner_id !== ctx.userId) throw forbidden("only the owner may delete the workspace");
  if (params.text("confirm_name") !== tenant.name)
    throw new RpcFault(400, "the confirmation does not match the name", "confirm_mismatch");
  const members = [...tenant.members.keys()];
  for (const channel of [...ctx.world.channels.values()])
    if (channel.tenant_id === tenant.id) ctx.world.deleteChannel(channel.id);
  ctx.world.tenants.delete(tenant.id);
  ctx.push.toUsers(members, "tenant.deleted", {});
  return {};
}

function suggestions(ctx: RpcContext, slug: string): string[] {
  const base = slug.replace(/[^a-z0-9-]/g, "").slice(0, 45) || "team";
  const out: string[] = [];
  for (let n = 2; out.length < 3 && n < 100; n++) {
    const candidate = `${base}-${n}`;
    if (!slugTaken(ctx, candidate)) out.push(candidate);
  }
  return out;
}

function inviteTenantMember(ctx: RpcContext, params: Params): Record<string, never> {
  const tenant = memberTenant(ctx, params.id("tenant_id"));
  requireTenantAdmin(ctx, tenant);
  let userId = params.optionalId("user_id");
  if (userId === undefined) {
    const email = params.text("email").trim().toLowerCase();
    userId = [...ctx.world.users.values()].find((user) => user.email.toLowerCase() === email)?.id;
  }
  if (userId === undefined || !ctx.world.users.has(userId)) throw notFound("user");
  if (!tenant.members.has(userId)) tenant.members.set(userId, "member");
  ctx.push.toUsers(tenant.members.keys(), "tenant.member_added", {});
  return {};
}

function removeTenantMember(ctx: RpcContext, params: Params): Record<string, never> {
  const tenant = memberTenant(ctx, params.id("tenant_id"));
  const userId = params.id("user_id");
  if (userId !== ctx.userId) requireTenantAdmin(ctx, tenant);
  if (!tenant.members.has(userId)) throw notFound("member");
  if (userId === tenant.owner_id) throw new RpcFault(409, "the owner cannot leave the workspace", "owner_cannot_leave");
  const before = [...tenant.members.keys()];
  tenant.members.delete(userId);
  for (const channel of ctx.world.channels.values())
    if (channel.tenant_id === tenant.id) channel.members.delete(userId);
  ctx.push.toUsers(before, "tenant.updated", {});
  return {};
}

/** Answered after the delay a test set for the slug (see accountSlug.ts), so it is not in `tenantMethods`. */
export function checkTenantSlug(
  ctx: RpcContext,
  params: Params,
): { slug: string; available: boolean; suggestions: string[] } {
  const slug = params.text("slug").trim();
  const available = SLUG.test(slug) && !slugTaken(ctx, slug);
  return { slug, available, suggestions: available ? [] : suggestions(ctx, slug) };
}

export const tenantMethods: RpcHandlers = {
  getMyTenants: (ctx) => {
    const tenants = [personalTenantView(ctx.world, ctx.userId)];
    for (const tenant of ctx.world.tenants.values()) {
      if (tenant.members.has(ctx.userId)) tenants.push(tenantView(ctx.world, tenant, ctx.userId));
    }
    return { tenants };
  },
  switchTenant,
  createTenant,
  updateTenant,
  deleteTenant,
  getTenantMembers: (ctx, params) => {
    if (isPersonalTenant(params.text("tenant_id"))) return { members: [] };
    return { members: tenantMembersView(ctx.world, memberTenant(ctx, params.id("tenant_id"))) };
  },
  inviteTenantMember,
  removeTenantMember,
};
