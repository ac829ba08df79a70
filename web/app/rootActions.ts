// What the root does when a screen reports a choice: signing in and out,
// leaving a channel, opening panes and dialogs. Each takes the app first
// and changes the stores; the screens only call these.
import type { Channel, User } from "../server/records";
import { clearTokens, serverLogout } from "../server/tokens";
import type { AppContext, Tab, ViewState } from "./appContext";
import { CONTACTS_CHANGED_EVENT, dispatchPageEvent } from "./session/pageEvents";
import { replaceUserUnlessSame, storeUserJson } from "./session/userRecord";
import { prepareSignedIn } from "./signedInParts";
import { selectChannel } from "./workspaces";

/** The signed-in window's code and seams come first, so the session starts with them in place. */
export async function onLogin(app: AppContext, user: User): Promise<void> {
  await prepareSignedIn(app);
  app.stores.view.update({
    tab: "chats",
    ownProfileOpen: false,
    selectedChannelId: null,
    selectedContact: null,
    newConversation: { open: false, mode: null },
  });
  app.stores.session.update({ user });
}

/** The token store's part of a sign-out; tests hand in their own. */
export interface SignOutTokens {
  serverLogout(): Promise<void>;
  clearTokens(): Promise<void>;
}

const TOKENS: SignOutTokens = { serverLogout, clearTokens };

/**
 * Tells the servers (without waiting for them: the user is signed out
 * locally whatever they answer), drops the connection, forgets the tokens
 * and the cached rows, then shows the signed-out screen.
 */
export async function logout(app: AppContext, tokens: SignOutTokens = TOKENS): Promise<void> {
  void tokens.serverLogout().catch((error: unknown) => console.warn("[Auth] server sign-out failed:", error));
  app.services.realtime.disconnect();
  try {
    await tokens.clearTokens();
  } catch (error) {
    console.error("[Auth] the stored session could not be cleared:", error);
  }
  try {
    await app.services.cache.clearLocalCache();
  } catch (error) {
    console.warn("[DB] the local cache could not be emptied:", error);
  }
  app.stores.session.update({ user: null });
  app.stores.channels.set({ channels: [], confirmed: false });
  app.stores.view.update({ selectedChannelId: null, selectedContact: null });
}

export function selectChannelFromSidebar(app: AppContext, id: string, jumpTarget?: string): void {
  app.stores.view.update({ ownProfileOpen: false });
  selectChannel(app, id, jumpTarget);
}

export function changeTab(app: AppContext, tab: Tab): void {
  app.stores.view.update({ ownProfileOpen: false, tab, settingsDetailOpen: false });
}

export function backToList(app: AppContext): void {
  app.stores.view.update({ selectedChannelId: null });
}

export function consumeJumpTarget(app: AppContext): void {
  app.stores.view.update({ jumpTarget: null });
}

export function openWorkspaceSettings(app: AppContext): void {
  app.stores.view.update({
    ownProfileOpen: false,
    tab: "settings",
    settingsCategory: "workspace",
    settingsDetailOpen: true,
  });
}

/** Only while signed in: the meeting screen opens first, then the controller joins. */
export function joinMeeting(app: AppContext, meetingId: string, code?: string): void {
  const user = app.stores.session.get().user;
  if (user === null) return;
  app.stores.view.update({ meetingScreenOpen: true });
  app.seams.joinMeeting(meetingId, code, user.id);
}

export function openNewConversation(app: AppContext, mode: string | null): void {
  app.stores.view.update({ newConversation: { open: true, mode } });
}

export function closeNewConversation(app: AppContext): void {
  app.stores.view.update({ newConversation: { open: false, mode: null } });
}

/** A conversation just created: at the front of the list (unless listed already) and open. */
export function channelCreated(app: AppContext, channel: Channel): void {
  closeNewConversation(app);
  app.stores.channels.set((state) =>
    state.channels.some((listed) => listed.id === channel.id)
      ? state
      : { ...state, channels: [channel, ...state.channels] },
  );
  app.stores.view.update({ tab: "chats" });
  selectChannel(app, channel.id);
}

export function meetingCreated(app: AppContext, meetingId: string): void {
  closeNewConversation(app);
  joinMeeting(app, meetingId);
}

/** Leaves through the server; the list and the selection change only once it agreed. */
export async function leaveChannel(app: AppContext, channelId: string): Promise<void> {
  const user = app.stores.session.get().user;
  if (user === null) return;
  try {
    await app.services.realtime.rpc("removeMember", { channel_id: channelId, user_id: user.id });
  } catch (error) {
    console.error("Failed to leave channel:", error);
    return;
  }
  app.stores.channels.set((state) => ({
    ...state,
    channels: state.channels.filter((channel) => channel.id !== channelId),
  }));
  if (app.stores.view.get().selectedChannelId === channelId) app.stores.view.update({ selectedChannelId: null });
}

export function selectContact(app: AppContext, user: User): void {
  app.stores.view.update({ ownProfileOpen: false, selectedContact: user });
}

export function showOwnProfile(app: AppContext): void {
  app.stores.view.update({ ownProfileOpen: true });
}

export function selectSettingsCategory(app: AppContext, id: string): void {
  app.stores.view.update({ ownProfileOpen: false, settingsCategory: id, settingsDetailOpen: true });
}

/** The narrow layout's back button: the settings menu again. */
export function closeSettingsDetail(app: AppContext): void {
  app.stores.view.update({ settingsDetailOpen: false });
}

export function closeOwnProfile(app: AppContext): void {
  app.stores.view.update({ ownProfileOpen: false });
}

/** The own profile saved a change: the root and web storage hold the new record. */
export function ownProfileUpdated(app: AppContext, user: User): void {
  storeUserJson(user);
  replaceUserUnlessSame(app, user);
}

export function selectOpenChatEntry(app: AppContext, selection: ViewState["openChatSelection"]): void {
  app.stores.view.update({ ownProfileOpen: false, openChatSelection: selection });
}

export function clearSelectedContact(app: AppContext): void {
  app.stores.view.update({ selectedContact: null });
}

/** A person blocked from the detail pane: the pane closes and the contact list reloads. */
export function contactBlocked(app: AppContext): void {
  clearSelectedContact(app);
  dispatchPageEvent(CONTACTS_CHANGED_EVENT);
}
