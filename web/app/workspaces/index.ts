// Workspaces, the channel list and the navigation helpers.
// (First stub: the workspace work replaces this file.)
import type { User } from "../../server/records";
import type { AppContext } from "../appContext";

export function loadChannels(app: AppContext): Promise<void> {
  void app;
  return Promise.resolve();
}

export function loadTenants(app: AppContext): Promise<void> {
  void app;
  return Promise.resolve();
}

export function selectTenant(app: AppContext, id: string): Promise<void> {
  void [app, id];
  return Promise.resolve();
}

export function selectChannel(app: AppContext, id: string, jumpTarget?: string): void {
  app.stores.view.update({ selectedChannelId: id, jumpTarget: jumpTarget ?? null });
}

export function openDirectChat(app: AppContext, user: User): Promise<void> {
  void [app, user];
  return Promise.resolve();
}

export function goToChats(app: AppContext, action: () => void, workspaceId?: string): void {
  void [app, workspaceId];
  action();
}

export function openOpenChatRoom(app: AppContext, roomId: string): void {
  void [app, roomId];
}

export function openOpenChatRequests(app: AppContext): void {
  void app;
}
