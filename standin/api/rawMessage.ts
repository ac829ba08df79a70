// Messages the server writes itself (call records, meeting invitations,
// messages of other clients' types, texts with a link preview): stored as
// given, without the checks and fill-ins of `sendMessage`, and pushed to the
// channel's members as "message.new".
import { HttpError } from "../lib/http.ts";
import type { Message, Uuid } from "../records.ts";
import { messageView } from "../world/views.ts";
import { isPersonalTenant, type World } from "../world/world.ts";
import { channelMemberIds, type Pusher } from "./rpc/core.ts";

export interface RawMessageInput {
  channelId: Uuid;
  /** Who the message is shown as from (the caller of a call, the meeting's host). */
  senderId: Uuid;
  type: string;
  content: string;
  metadata: Record<string, unknown> | null;
}

export function storeRawMessage(world: World, push: Pusher, input: RawMessageInput): Message {
  const channel = world.channels.get(input.channelId);
  if (channel === undefined) throw new HttpError(404, "not_found", "no such channel");
  if (!world.users.has(input.senderId)) throw new HttpError(404, "not_found", "no such user");
  if (!channel.members.has(input.senderId)) throw new HttpError(403, "forbidden", "the sender is not a member");
  const stored = world.addMessage({
    channel_id: channel.id,
    sender_id: input.senderId,
    type: input.type,
    content: input.content,
    attachments: [],
    metadata: input.metadata === null ? null : structuredClone(input.metadata),
    reply_to_id: null,
  });
  const view = messageView(world, stored);
  const tenant = isPersonalTenant(channel.tenant_id) ? {} : { tenant_id: channel.tenant_id };
  push.toUsers(channelMemberIds(channel), "message.new", { message: view, ...tenant });
  return view;
}
