// The list effects applied to the root's stores, for the push dispatch and
// the send pipeline. Payloads arrive as the server sent them and are read
// here.
import { readId, readText, readTime } from "../../server/jsonRead";
import { normalizeChannel, normalizeMessage, type Channel, type Message } from "../../server/records";
import type { PushFrame } from "../../server/rpcCatalogue";
import { effectiveOpenChannelId, PERSONAL_TENANT_ID, type AppContext } from "../appContext";
import { onMessageNew, onMessageRead, onMessageSent, withChannelInFront, withoutChannel } from "./listEffects";
import { reloadChannels } from "./loadChannels";

type Payload<T extends PushFrame["type"]> = Extract<PushFrame, { type: T }>["payload"];

function setChannels(app: AppContext, change: (channels: Channel[]) => Channel[]): void {
  app.stores.channels.set((list) => {
    const channels = change(list.channels);
    return channels === list.channels ? list : { ...list, channels };
  });
}

export function applyMessageNew(app: AppContext, payload: Payload<"message.new">): void {
  const message = normalizeMessage(payload.message);
  if (message === null) return;
  const tenantId = readId(payload.tenant_id) ?? PERSONAL_TENANT_ID;
  const { channels } = app.stores.channels.get();
  const workspace = app.stores.workspace.get();
  const change = onMessageNew(
    {
      channels,
      tenants: workspace.tenants,
      currentTenantId: workspace.currentId,
      openChannelId: effectiveOpenChannelId(app.stores.view.get()),
      myId: app.stores.session.get().user?.id ?? null,
    },
    message,
    tenantId,
  );
  if (change.tenants !== workspace.tenants) app.stores.workspace.update({ tenants: change.tenants });
  if (change.channels !== channels) setChannels(app, () => change.channels);
  if (change.unlistedChannel) void reloadChannels(app);
}

export function applyMessageRead(app: AppContext, payload: Payload<"message.read">): void {
  const channelId = readId(payload.channel_id);
  const userId = readId(payload.user_id);
  if (channelId === null || userId === null) return;
  const lastReadAt = readTime(payload.last_read_at) || readText(payload.last_read_at);
  const myId = app.stores.session.get().user?.id ?? null;
  setChannels(app, (channels) => onMessageRead(channels, { channelId, userId, lastReadAt }, myId));
}

export function applyChannelJoined(app: AppContext, payload: Payload<"channel.joined">): void {
  const channel = normalizeChannel(payload.channel);
  if (channel !== null) setChannels(app, (channels) => withChannelInFront(channels, channel));
}

export function applyChannelRemoved(app: AppContext, payload: Payload<"channel.removed">): void {
  const channelId = readId(payload.channel_id);
  if (channelId === null) return;
  setChannels(app, (channels) => withoutChannel(channels, channelId));
  app.services.cache.deleteCachedChannel(channelId).catch((error: unknown) => {
    console.warn("[DB] the removed channel stays cached:", error);
  });
  if (app.stores.view.get().selectedChannelId === channelId)
    app.stores.view.update({ selectedChannelId: null, jumpTarget: null });
}

/** The send pipeline's report of a message the user sent. */
export function applyMessageSent(app: AppContext, channelId: string, message: Message): void {
  setChannels(app, (channels) => onMessageSent(channels, channelId, message));
}
