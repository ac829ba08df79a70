// Contacts: the user's friends and adding one from a conversation.
import type { User } from "../../records.ts";
import { userSnapshot } from "../../world/views.ts";
import { notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

function getFriends(ctx: RpcContext): { friends: User[] } {
  const friends = ctx.world.friends
    .of(ctx.userId)
    .map((id) => ctx.world.users.get(id))
    .filter((user): user is User => user !== undefined)
    .map(userSnapshot);
  return { friends };
}

function addFriend(ctx: RpcContext, params: Params): Record<string, never> {
  const friendId = params.id("user_id");
  if (friendId === ctx.userId) throw new RpcFault(400, "you cannot add yourself", "invalid_params");
  if (!ctx.world.users.has(friendId)) throw notFound("user");
  if (ctx.world.friends.add(ctx.userId, friendId)) ctx.push.toUsers([ctx.userId, friendId], "friend.added", {});
  return {};
}

export const friendMethods: RpcHandlers = { getFriends, addFriend };
