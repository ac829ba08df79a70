// The pure rules of the settings panel: which category shows which title,
// how a server switch reads when the user's settings lack it, the text size
// labels and the bubble swatches in the theme that shows.
import type { UserSettings } from "../server/records";

export const SETTINGS_CATEGORY_TITLES: Readonly<Record<string, string>> = {
  notifications: "sidebar.notifications",
  general: "sidebar.general",
  chats: "sidebar.chats",
  workspace: "common.workspace",
  account: "sidebar.account",
  data: "sidebar.data",
  about: "sidebar.about",
  starred: "starred.title",
};

export function categoryTitleKey(category: string): string {
  return Object.hasOwn(SETTINGS_CATEGORY_TITLES, category)
    ? (SETTINGS_CATEGORY_TITLES[category] ?? "common.settings")
    : "common.settings";
}

export type ServerSwitch =
  | "notifications_enabled"
  | "notif_chat"
  | "notif_board_article"
  | "notif_board_comment"
  | "show_typing_indicator"
  | "allow_non_friend_messages";

/** Only a stored false turns a server switch off; a missing settings object or key reads as on. */
export function serverSwitchOn(settings: Partial<UserSettings> | undefined, key: ServerSwitch): boolean {
  return settings?.[key] !== false;
}

/** The label of a text size scale value. */
export function textSizeLabelKey(scale: number): string {
  if (scale <= 0.92) return "sidebar.textSizeVerySmall";
  if (scale <= 0.97) return "sidebar.textSizeSmall";
  if (scale <= 1.05) return "sidebar.textSizeNormal";
  if (scale <= 1.2) return "sidebar.textSizeLarge";
  return "sidebar.textSizeVeryLarge";
}

export interface Swatch {
  key: string;
  labelKey: string;
  light: string;
  dark: string;
}

export const MY_BUBBLE_SWATCHES: readonly Swatch[] = [
  { key: "blue", labelKey: "sidebar.colorBlue", light: "#007AFF", dark: "#0A84FF" },
  { key: "indigo", labelKey: "sidebar.colorIndigo", light: "#5856D6", dark: "#6E6CD8" },
  { key: "rose", labelKey: "sidebar.colorRose", light: "#E81F63", dark: "#C2185B" },
  { key: "coral", labelKey: "sidebar.colorCoral", light: "#E05A47", dark: "#C94C3F" },
  { key: "amber", labelKey: "sidebar.colorAmber", light: "#F59E0B", dark: "#D97706" },
  { key: "mint", labelKey: "sidebar.colorMint", light: "#0D9488", dark: "#14B8A6" },
  { key: "forest", labelKey: "sidebar.colorForest", light: "#2E7D38", dark: "#3D994D" },
  { key: "slate", labelKey: "sidebar.colorSlate", light: "#475569", dark: "#64748B" },
  { key: "brown", labelKey: "sidebar.colorBrown", light: "#8D5B3D", dark: "#A67557" },
  { key: "black", labelKey: "sidebar.colorBlack", light: "#262626", dark: "#404040" },
];

export const OTHER_BUBBLE_SWATCHES: readonly Swatch[] = [
  { key: "gray", labelKey: "sidebar.colorDefault", light: "#F2F2F7", dark: "#38383D" },
  { key: "soft_pink", labelKey: "sidebar.colorPink", light: "#FFE3E8", dark: "#734752" },
  { key: "soft_blue", labelKey: "sidebar.colorBlue", light: "#DEEBFF", dark: "#334059" },
  { key: "soft_green", labelKey: "sidebar.colorGreen", light: "#E0F5E0", dark: "#4D6B54" },
  { key: "soft_purple", labelKey: "sidebar.colorPurple", light: "#EAE0FF", dark: "#473D61" },
  { key: "ivory", labelKey: "sidebar.colorIvory", light: "#FAF5E6", dark: "#6B664D" },
  { key: "soft_orange", labelKey: "sidebar.colorOrange", light: "#FFEDD9", dark: "#594533" },
  { key: "soft_mint", labelKey: "sidebar.colorMint", light: "#DEF7F2", dark: "#4D6B66" },
  { key: "soft_yellow", labelKey: "sidebar.colorYellow", light: "#FFF3C4", dark: "#5E5733" },
  { key: "latte", labelKey: "sidebar.colorLatte", light: "#F0E2D2", dark: "#57493C" },
];

/** Dark when the root says "dark", or says nothing while the desktop prefers dark colours. */
export function swatchColor(swatch: Swatch, themeAttribute: string | null, desktopPrefersDark: boolean): string {
  const dark = themeAttribute === "dark" || (themeAttribute === null && desktopPrefersDark);
  return dark ? swatch.dark : swatch.light;
}

/** The version row's value; "?" until the shell has answered. */
export function versionText(version: string | null): string {
  return `v${version ?? "?"} Desktop`;
}
