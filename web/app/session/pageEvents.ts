// The in-page events through which distant screens ask the root to reload
// something. Plain events on the window, without a payload.
import type { AppContext } from "../appContext";
import { loadChannels } from "../workspaces";
import { syncUserSettings } from "./userSettings";

export const CHANNELS_CHANGED_EVENT = "halvoren:channelsChanged";
export const CONTACTS_CHANGED_EVENT = "halvoren:contactsChanged";
export const USER_SETTINGS_CHANGED_EVENT = "halvoren:userSettingsChanged";

function pageWindow(): EventTarget | null {
  return typeof window === "undefined" ? null : window;
}

export function dispatchPageEvent(
  name: typeof CHANNELS_CHANGED_EVENT | typeof CONTACTS_CHANGED_EVENT | typeof USER_SETTINGS_CHANGED_EVENT,
): void {
  pageWindow()?.dispatchEvent(new Event(name));
}

/** The root's listeners: channel and settings reloads. Answers the stop. */
export function listenForPageEvents(app: AppContext): () => void {
  const target = pageWindow();
  if (target === null) return () => {};
  const channels = () => void loadChannels(app);
  const settings = () => void syncUserSettings(app);
  target.addEventListener(CHANNELS_CHANGED_EVENT, channels);
  target.addEventListener(USER_SETTINGS_CHANGED_EVENT, settings);
  return () => {
    target.removeEventListener(CHANNELS_CHANGED_EVENT, channels);
    target.removeEventListener(USER_SETTINGS_CHANGED_EVENT, settings);
  };
}
