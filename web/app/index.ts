// What the other areas may use of the app shell: its context, stores and seams.
export * from "./appContext";
export { CHANNELS_CHANGED_EVENT, CONTACTS_CHANGED_EVENT, USER_SETTINGS_CHANGED_EVENT } from "./session/pageEvents";
export { dispatchPageEvent } from "./session/pageEvents";
export { handleInviteLink, parseInviteCode } from "./invites";
export { openWorkspaceSettings } from "./rootActions";
export type { Services } from "./services";
