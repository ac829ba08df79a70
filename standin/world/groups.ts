// Many group channels at once, for tests and benchmarks that need a long
// channel list. Each has the seeded users as members and one message, sent by
// its owner Alice, so that the new channels add no unread count of their own.
import { PERSONAL_TENANT_ID } from "../records.ts";
import type { Uuid } from "../records.ts";
import { SEED } from "./seed.ts";
import type { World } from "./world.ts";

export const GROUP_NAME_PREFIX = "Group ";

/**
 * Adds `count` group channels named "Group <n>" (numbered on from any added
 * before) to the workspace; answers their ids oldest first, so the first id is
 * the one a newest-first list shows last. No push is sent: the next
 * `getChannels` lists them.
 */
export function addGroupChannels(world: World, count: number, tenantId: Uuid = PERSONAL_TENANT_ID): Uuid[] {
  const { alice, bob, carol } = SEED.users;
  let number = 0;
  for (const channel of world.channels.values()) if (channel.name.startsWith(GROUP_NAME_PREFIX)) number += 1;
  const ids: Uuid[] = [];
  for (let i = 0; i < count; i++) {
    number += 1;
    const name = `${GROUP_NAME_PREFIX}${number}`;
    const channel = world.addChannel({ type: "group", name, owner_id: alice, tenant_id: tenantId }, [bob, carol]);
    world.addMessage({
      channel_id: channel.id,
      sender_id: alice,
      type: "text",
      content: `Welcome to ${name}.`,
      attachments: [],
      metadata: null,
      reply_to_id: null,
    });
    ids.push(channel.id);
  }
  return ids;
}
