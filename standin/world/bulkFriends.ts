// Many friends at once, for tests and benchmarks that need a long contact
// list: users "Friend <n>" (numbered on from those added before), each a
// friend of the given user, in no channel.
import { randomUUID } from "node:crypto";
import type { Uuid } from "../records.ts";
import type { World } from "./world.ts";

export const FRIEND_NAME_PREFIX = "Friend ";

/** Adds `count` users who are friends of `userId`; answers their ids in the order added. No push is sent. */
export function addFriendUsers(world: World, count: number, userId: Uuid): Uuid[] {
  let number = 0;
  for (const user of world.users.values()) if (user.nickname.startsWith(FRIEND_NAME_PREFIX)) number += 1;
  const ids: Uuid[] = [];
  for (let i = 0; i < count; i++) {
    number += 1;
    const user = world.addUser({
      id: randomUUID(),
      email: `friend${number}@example.test`,
      nickname: `${FRIEND_NAME_PREFIX}${number}`,
      username: `friend${number}`,
    });
    world.friends.add(userId, user.id);
    ids.push(user.id);
  }
  return ids;
}
