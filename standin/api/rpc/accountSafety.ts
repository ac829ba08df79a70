// The account's safety methods: the blocked list and unblocking, phone
// verification tickets and the help form, and feedback from the about page.
import type { BlockedUser } from "../../records.ts";
import { accountOf, issuePhoneTicket } from "../../world/account.ts";
import { safetyOf } from "../../world/safety.ts";
import { isPersonalTenant } from "../../world/world.ts";
import { forbidden, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

const PHONE_HELP_REASONS = ["no_sms", "code_rejected", "region_missing", "other"] as const;
const MAX_HELP_NOTE = 1000;
const MAX_FEEDBACK = 5000;
const MAX_APP_VERSION = 64;

function invalid(message: string): RpcFault {
  return new RpcFault(400, message, "invalid_params");
}

function appVersion(params: Params): string {
  const version = params.text("app_version").trim();
  if (version.length > MAX_APP_VERSION) throw invalid("app_version is too long");
  return version;
}

function getBlockedUsers(ctx: RpcContext, params: Params): { blocked_users: BlockedUser[] } {
  // Blocks hold in every space; the space only has to be one the user is in.
  const tenantId = params.text("tenant_id");
  if (!isPersonalTenant(tenantId)) {
    const tenant = ctx.world.tenants.get(params.id("tenant_id"));
    if (tenant === undefined) throw notFound("workspace");
    if (!tenant.members.has(ctx.userId)) throw forbidden("not a member of this workspace");
  }
  const blocked: BlockedUser[] = [];
  for (const userId of safetyOf(ctx.world).blocked.get(ctx.userId) ?? []) {
    const user = ctx.world.users.get(userId);
    if (user !== undefined) blocked.push({ user_id: user.id, nickname: user.nickname, avatar_url: user.avatar_url });
  }
  return { blocked_users: blocked };
}

function unblockUser(ctx: RpcContext, params: Params): Record<string, never> {
  // Unblocking someone not blocked (or since deleted) leaves the list as asked: no error.
  safetyOf(ctx.world).blocked.get(ctx.userId)?.delete(params.id("user_id"));
  return {};
}

function createPhoneVerifyTicket(ctx: RpcContext): { ticket: string } {
  return { ticket: issuePhoneTicket(ctx.world, ctx.userId) };
}

function submitPhoneVerifyFeedback(ctx: RpcContext, params: Params): Record<string, never> {
  const reason = params.text("reason");
  if (!(PHONE_HELP_REASONS as readonly string[]).includes(reason)) throw invalid("reason is not a known help reason");
  const stage = params.text("stage");
  if (stage !== "code_sent" && stage !== "idle") throw invalid("stage must be code_sent or idle");
  const note = (params.optionalText("note") ?? "").trim();
  if (note.length > MAX_HELP_NOTE) throw invalid(`note is longer than ${MAX_HELP_NOTE} characters`);
  accountOf(ctx.world).phoneHelp.push({ userId: ctx.userId, reason, note, stage, appVersion: appVersion(params) });
  return {};
}

function submitFeedback(ctx: RpcContext, params: Params): Record<string, never> {
  const content = params.text("content").trim();
  if (content === "") throw invalid("content is empty");
  if (content.length > MAX_FEEDBACK) throw invalid(`content is longer than ${MAX_FEEDBACK} characters`);
  accountOf(ctx.world).feedback.push({ userId: ctx.userId, content, appVersion: appVersion(params) });
  return {};
}

export const accountSafetyMethods: RpcHandlers = {
  getBlockedUsers,
  unblockUser,
  createPhoneVerifyTicket,
  submitPhoneVerifyFeedback,
  submitFeedback,
};
