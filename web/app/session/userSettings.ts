// The user's server settings mirrored into the page: bubble colours, font
// scale, and the root's user record.
import { applyBubbleColors, MY_BUBBLE_KEY, OTHER_BUBBLE_KEY } from "../../appearance/bubbleColors";
import { setFontScale } from "../../appearance/fontScale";
import { normalizeUser } from "../../server/records";
import type { AppContext } from "../appContext";
import { replaceUserUnlessSame } from "./userRecord";

function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.warn(`[Settings] could not store ${key}:`, error);
  }
}

export async function syncUserSettings(app: AppContext): Promise<void> {
  try {
    const user = normalizeUser(await app.services.realtime.rpc("getMe"));
    const settings = user?.settings;
    if (user === null || settings === undefined) return;
    // Absent colours read as "blue" and "gray".
    store(MY_BUBBLE_KEY, settings.my_bubble_color);
    store(OTHER_BUBBLE_KEY, settings.other_bubble_color);
    applyBubbleColors(settings.my_bubble_color, settings.other_bubble_color);
    if (settings.font_scale !== undefined && settings.font_scale !== 0) setFontScale(settings.font_scale);
    // A late answer must not bring back a user who signed out or changed meanwhile.
    if (app.stores.session.get().user?.id !== user.id) return;
    replaceUserUnlessSame(app, user);
  } catch (error) {
    console.error("Failed to sync user settings:", error);
  }
}
