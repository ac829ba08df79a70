// Workspaces, the channel list and the navigation helpers.
export { loadChannels, reloadChannels } from "./loadChannels";
export { fallBackToPersonal, isWorkspaceRefusal, loadTenants, selectTenant } from "./tenants";
export { goToChats, openDirectChat, openOpenChatRequests, openOpenChatRoom, selectChannel } from "./navigation";
export {
  applyChannelJoined,
  applyChannelRemoved,
  applyMessageNew,
  applyMessageRead,
  applyMessageSent,
} from "./listUpdates";
export { activityTime, sortByActivity } from "./listEffects";
export { LAST_TENANT_KEY, LAST_TENANT_NAME_KEY, forgetStoredWorkspace, readStoredWorkspace } from "./workspaceKeys";
