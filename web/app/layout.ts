// The root's layout rules: how wide the sidebar may be, and which of the
// sidebar and the detail pane the window shows. Pure, so every case is a
// table row.
import { NARROW_LAYOUT_WIDTH, SIDEBAR_DEFAULT_WIDTH, type ViewState } from "./appContext";

export const SIDEBAR_MIN_WIDTH = 240;
/** The upper bound never drops below this, however narrow the window. */
export const SIDEBAR_MAX_FLOOR = 560;
/** Room the detail pane keeps beside a wide sidebar. */
export const DETAIL_RESERVE = 480;
/** Stored widths outside this range are not trusted at all. */
export const STORED_WIDTH_RANGE = { min: 240, max: 2000 } as const;

export function isNarrow(windowWidth: number): boolean {
  return windowWidth < NARROW_LAYOUT_WIDTH;
}

export function clampSidebarWidth(px: number, windowWidth: number): number {
  const upper = Math.max(SIDEBAR_MAX_FLOOR, windowWidth - DETAIL_RESERVE);
  return Math.min(Math.max(px, SIDEBAR_MIN_WIDTH), upper);
}

/** The width to start with from the stored text: only a number in the stored range counts. */
export function initialSidebarWidth(stored: string | null, windowWidth: number): number {
  const text = stored?.trim() ?? "";
  const value = text === "" ? Number.NaN : Number(text);
  const accepted =
    Number.isFinite(value) && value >= STORED_WIDTH_RANGE.min && value <= STORED_WIDTH_RANGE.max
      ? value
      : SIDEBAR_DEFAULT_WIDTH;
  return clampSidebarWidth(accepted, windowWidth);
}

/** The selections of the view that decide the layout, with whether the selected channel is listed. */
export type LayoutInput = Pick<
  ViewState,
  "tab" | "ownProfileOpen" | "selectedContact" | "settingsDetailOpen" | "openChatSelection" | "narrow"
> & { channelListed: boolean };

export function detailActive(view: LayoutInput): boolean {
  if (view.ownProfileOpen) return true;
  switch (view.tab) {
    case "contacts":
      return view.selectedContact !== null;
    case "settings":
      return view.settingsDetailOpen;
    case "chats":
      return view.channelListed;
    case "openchat":
      return view.openChatSelection !== null;
    case "calls":
    case "public":
      return false;
  }
}

export function sidebarShown(view: LayoutInput): boolean {
  return !view.narrow || !detailActive(view);
}

export function detailPaneShown(view: LayoutInput): boolean {
  return !view.narrow || detailActive(view);
}

export type DetailPane = "ownProfile" | "contact" | "settings" | "chat" | "openchat" | "empty";

/**
 * What the detail pane holds; null when it is not shown. A narrow window shows
 * it only once something is chosen, so the settings and open-chat tabs, which
 * always have a pane, show their list alone until then.
 */
export function detailPane(view: LayoutInput): DetailPane | null {
  if (!detailPaneShown(view)) return null;
  if (view.ownProfileOpen) return "ownProfile";
  if (view.tab === "contacts" && view.selectedContact !== null) return "contact";
  if (view.tab === "settings") return "settings";
  if (view.tab === "chats" && view.channelListed) return "chat";
  if (view.tab === "openchat") return "openchat";
  return view.narrow ? null : "empty";
}

export type EmptyHintKey = "app.emptyContactsHint" | "app.emptyCallsHint" | "app.selectConversation";

export function emptyHintKey(tab: ViewState["tab"]): EmptyHintKey {
  if (tab === "contacts") return "app.emptyContactsHint";
  if (tab === "calls") return "app.emptyCallsHint";
  return "app.selectConversation";
}
