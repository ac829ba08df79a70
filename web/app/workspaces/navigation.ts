// The root's navigation helpers that other areas call: open a channel, a
// direct conversation, the chats tab in some workspace, or an open-chat
// room or the request inbox.
import { normalizeChannel, type User } from "../../server/records";
import { PERSONAL_TENANT_ID, type AppContext } from "../appContext";
import { withChannelInFront, withChannelRead } from "./listEffects";
import { selectTenant } from "./tenants";

export function selectChannel(app: AppContext, id: string, jumpTarget?: string): void {
  app.stores.view.update({ selectedChannelId: id, jumpTarget: jumpTarget ?? null });
  app.stores.channels.set((list) => {
    const channels = withChannelRead(list.channels, id);
    return channels === list.channels ? list : { ...list, channels };
  });
}

export async function openDirectChat(app: AppContext, user: User): Promise<void> {
  try {
    const channel = normalizeChannel(await app.services.realtime.rpc("createDirect", { user_id: user.id }));
    if (channel === null) throw new Error("the answer holds no channel");
    app.stores.channels.set((list) => ({ ...list, channels: withChannelInFront(list.channels, channel) }));
    app.stores.view.update({ tab: "chats" });
    selectChannel(app, channel.id);
  } catch (error) {
    console.error("Failed to open DM:", error);
  }
}

function leavePanes(app: AppContext): void {
  app.stores.view.update({ ownProfileOpen: false, settingsDetailOpen: false });
}

/** Runs `action` in the chats tab, after switching to `workspaceId` when one is given. */
export async function goToChats(app: AppContext, action: () => void, workspaceId?: string): Promise<void> {
  leavePanes(app);
  app.stores.view.update({ tab: "chats" });
  if (workspaceId !== undefined) await selectTenant(app, workspaceId);
  action();
}

/** Open chat lives in the personal workspace. */
async function toOpenChat(app: AppContext, tell: () => void): Promise<void> {
  leavePanes(app);
  if (app.stores.workspace.get().currentId !== PERSONAL_TENANT_ID) await selectTenant(app, PERSONAL_TENANT_ID);
  app.stores.view.update({ tab: "openchat" });
  tell();
}

export function openOpenChatRoom(app: AppContext, roomId: string): Promise<void> {
  return toOpenChat(app, () => app.seams.setOpenChatPendingRoom(roomId));
}

export function openOpenChatRequests(app: AppContext): Promise<void> {
  return toOpenChat(app, () => app.seams.setOpenChatPendingRequests(true));
}
