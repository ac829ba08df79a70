// The account's own methods: its password, the reset mail and deleting it.
// Passwords are checked against their hashes and never written to the log
// or kept as given.
import type { User } from "../../records.ts";
import { accountOf, passwordMatches, removeAccount, RESET_MAIL_INTERVAL_MS, setPassword } from "../../world/account.ts";
import { ownUser } from "../../world/views.ts";
import { notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

export const MIN_PASSWORD_LENGTH = 8;
const MAX_PASSWORD_LENGTH = 128;
const MAX_REASON_TEXT = 500;
export const DELETE_REASONS = [
  "no_one_to_talk",
  "other_messenger",
  "phone_required",
  "app_problem",
  "just_looking",
  "other",
] as const;

/** Passwords found first in every leaked list; a short list stands for the real one. */
const COMMON_PASSWORDS = new Set([
  "password",
  "password1",
  "password123",
  "12345678",
  "123456789",
  "1234567890",
  "qwerty123",
  "qwertyuiop",
  "iloveyou",
  "11111111",
  "abcd1234",
  "letmein1",
  "00000000",
]);

function me(ctx: RpcContext): User {
  const user = ctx.world.users.get(ctx.userId);
  if (user === undefined) throw notFound("user");
  return user;
}

/** The account's own names a password must not be: username, e-mail and the e-mail's local part. */
function sameAsAccount(user: User, password: string): boolean {
  const lowered = password.toLowerCase();
  const email = user.email.toLowerCase();
  const names = [user.username.toLowerCase(), email, email.split("@")[0] ?? ""];
  return names.some((name) => name !== "" && name === lowered);
}

function refusePassword(message: string, reason: string): RpcFault {
  return new RpcFault(400, message, reason);
}

function changePassword(ctx: RpcContext, params: Params): Record<string, never> {
  const user = me(ctx);
  const next = params.text("new_password");
  if (user.has_password) {
    const current = params.optionalText("current_password");
    if (current === undefined || !passwordMatches(ctx.world, user.id, current))
      throw refusePassword("The current password is incorrect.", "password_incorrect");
  }
  if (next.length < MIN_PASSWORD_LENGTH || next.length > MAX_PASSWORD_LENGTH || next.trim() === "")
    throw refusePassword(
      `The password must be ${MIN_PASSWORD_LENGTH} to ${MAX_PASSWORD_LENGTH} characters.`,
      "weak_password",
    );
  if (COMMON_PASSWORDS.has(next.toLowerCase()))
    throw refusePassword("This password is too common.", "password_too_common");
  if (sameAsAccount(user, next))
    throw refusePassword("The password must differ from the username and e-mail.", "password_same_as_account");
  const hadPassword = user.has_password;
  setPassword(ctx.world, user.id, next);
  // Setting a first password changes what the account shows (change instead of set).
  if (!hadPassword) ctx.push.toUsers([user.id], "user.updated", { user: ownUser(user) });
  return {};
}

function requestPasswordReset(ctx: RpcContext): Record<string, never> {
  const user = me(ctx);
  const state = accountOf(ctx.world);
  const now = Date.now();
  const last = state.resetMails.findLast((mail) => mail.userId === user.id);
  if (last !== undefined && now - last.at < RESET_MAIL_INTERVAL_MS)
    throw new RpcFault(429, "A reset mail was sent a moment ago; try again in a minute.", "rate_limited");
  state.resetMails.push({ userId: user.id, email: user.email, at: now });
  return {};
}

function deleteAccount(ctx: RpcContext, params: Params): Record<string, never> {
  const user = me(ctx);
  if (user.has_password) {
    const password = params.optionalText("password");
    if (password === undefined || password === "")
      throw new RpcFault(400, "The password is required.", "password_required");
    if (!passwordMatches(ctx.world, user.id, password))
      throw new RpcFault(400, "The password is incorrect.", "password_incorrect");
  }
  const reason = params.optionalText("reason");
  if (reason !== undefined && !(DELETE_REASONS as readonly string[]).includes(reason))
    throw new RpcFault(400, "reason is not one of the known reasons", "invalid_params");
  const reasonText = params.optionalText("reason_text")?.trim();
  if (reasonText !== undefined && reasonText.length > MAX_REASON_TEXT)
    throw new RpcFault(400, `reason_text is longer than ${MAX_REASON_TEXT} characters`, "invalid_params");

  const { deletedTenants, leftTenants } = removeAccount(ctx.world, user.id);
  const state = accountOf(ctx.world);
  state.deleted.push({
    userId: user.id,
    email: user.email,
    reason: reason ?? null,
    reasonText: reasonText === undefined || reasonText === "" ? null : reasonText,
  });
  for (const members of deletedTenants.values()) ctx.push.toUsers(members, "tenant.deleted", {});
  for (const members of leftTenants.values()) ctx.push.toUsers(members, "tenant.updated", {});
  // After this answer has gone out: the account's sockets close and its tokens are refused from now on.
  setImmediate(() => state.onAccountDeleted(user.id));
  return {};
}

export const accountMethods: RpcHandlers = { changePassword, requestPasswordReset, deleteAccount };
