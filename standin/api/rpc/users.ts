// Session, account and device methods.
import { randomUUID } from "node:crypto";
import type { User, UserSettings } from "../../records.ts";
import { ownUser, userSnapshot } from "../../world/views.ts";
import { avatarPathRefusal } from "../../world/account.ts";
import { DEFAULT_SETTINGS } from "../../world/world.ts";
import { notFound, forbidden, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

const USERNAME = /^[a-z0-9._]{3,20}$/;
const PROFILE_FIELDS = ["avatar_url", "username", "nickname", "status_message"] as const;

function me(ctx: RpcContext): User {
  const user = ctx.world.users.get(ctx.userId);
  if (user === undefined) throw notFound("user");
  return user;
}

function usernameTaken(ctx: RpcContext, username: string): boolean {
  for (const user of ctx.world.users.values()) if (user.username === username && user.id !== ctx.userId) return true;
  return false;
}

function mergeSettings(current: UserSettings | undefined, changes: Record<string, unknown>): UserSettings {
  const merged: Record<string, unknown> = { ...DEFAULT_SETTINGS, ...current };
  for (const [key, value] of Object.entries(changes)) {
    if (value === null) delete merged[key];
    else merged[key] = value;
  }
  return merged as unknown as UserSettings;
}

function updateMe(ctx: RpcContext, params: Params): { user: User } {
  const user = me(ctx);
  const settings = params.optionalObject("settings");
  if (settings !== undefined) {
    user.settings = mergeSettings(user.settings, settings);
  } else {
    const field = PROFILE_FIELDS.find((key) => params.has(key));
    if (field === undefined) throw new RpcFault(400, "nothing to update", "invalid_params");
    const value = (params.optionalText(field) ?? "").trim();
    if (field === "username") {
      if (!USERNAME.test(value))
        throw new RpcFault(400, "username must be 3 to 20 of a-z, 0-9, . and _", "invalid_username");
      if (usernameTaken(ctx, value)) throw new RpcFault(409, "username is taken", "username_taken");
      user.username = value;
    } else if (field === "avatar_url") {
      const refusal = value === "" ? null : avatarPathRefusal(ctx.world, ctx.userId, value);
      if (refusal !== null) throw new RpcFault(400, refusal, "invalid_avatar");
      user.avatar_url = value === "" ? null : value;
    } else {
      user[field] = value;
    }
  }
  ctx.push.toUsers([ctx.userId], "user.updated", { user: ownUser(user) });
  ctx.push.toUsers(ctx.world.contactsOf(ctx.userId), "user.updated", { user: userSnapshot(user) });
  return { user: ownUser(user) };
}

function registerDevice(ctx: RpcContext, params: Params): { id: string } {
  const id = randomUUID();
  ctx.world.devices.set(id, {
    id,
    user_id: ctx.userId,
    platform: params.optionalText("platform") ?? "",
    push_token: params.optionalText("push_token") ?? "",
    locale: params.optionalText("locale") ?? "",
  });
  return { id };
}

function updateDevice(ctx: RpcContext, params: Params): Record<string, never> {
  const device = ctx.world.devices.get(params.id("device_id"));
  if (device === undefined) throw notFound("device");
  if (device.user_id !== ctx.userId) throw forbidden("not your device");
  device.locale = params.optionalText("locale") ?? device.locale;
  return {};
}

export const userMethods: RpcHandlers = {
  ping: () => ({}),
  getMe: (ctx) => ownUser(me(ctx)),
  updateMe,
  checkUsername: (ctx, params) => {
    const username = params.text("username").trim();
    return { available: USERNAME.test(username) && !usernameTaken(ctx, username) };
  },
  findUserByUsername: (ctx, params) => {
    const username = params.text("username").trim().toLowerCase();
    const users = [...ctx.world.users.values()].filter((user) => user.username === username).map(userSnapshot);
    return { users };
  },
  registerDevice,
  updateDevice,
};
