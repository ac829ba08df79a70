// Contacts: the user's friends, adding one (from a conversation or the
// username lookup) and removing one. Someone the user blocked is left out of
// their list; either side's block refuses a new friendship.
import type { User, Uuid } from "../../records.ts";
import { safetyOf } from "../../world/safety.ts";
import { userSnapshot } from "../../world/views.ts";
import type { World } from "../../world/world.ts";
import { forbidden, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

function blocks(world: World, blockerId: Uuid, blockedId: Uuid): boolean {
  return safetyOf(world).blocked.get(blockerId)?.has(blockedId) ?? false;
}

function getFriends(ctx: RpcContext): { friends: User[] } {
  const friends = ctx.world.friends
    .of(ctx.userId)
    .filter((id) => !blocks(ctx.world, ctx.userId, id))
    .map((id) => ctx.world.users.get(id))
    .filter((user): user is User => user !== undefined)
    .map(userSnapshot);
  return { friends };
}

function addFriend(ctx: RpcContext, params: Params): Record<string, never> {
  const friendId = params.id("user_id");
  if (friendId === ctx.userId) throw new RpcFault(400, "you cannot add yourself", "invalid_params");
  if (!ctx.world.users.has(friendId)) throw notFound("user");
  if (blocks(ctx.world, friendId, ctx.userId) || blocks(ctx.world, ctx.userId, friendId))
    throw forbidden("this user cannot be added");
  if (ctx.world.friends.add(ctx.userId, friendId)) ctx.push.toUsers([ctx.userId, friendId], "friend.added", {});
  return {};
}

/** Ends the caller's own friendship with the user; one that is already gone changes nothing. */
function removeFriend(ctx: RpcContext, params: Params): Record<string, never> {
  const friendId = params.id("user_id");
  if (!ctx.world.users.has(friendId)) throw notFound("user");
  ctx.world.friends.remove(ctx.userId, friendId);
  return {};
}

export const friendMethods: RpcHandlers = { getFriends, addFriend, removeFriend };
