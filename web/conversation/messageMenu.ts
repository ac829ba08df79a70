// Which entries the message context menu offers for one item, in their
// order, with the dividers between their groups. The menu component only
// draws this answer and runs the chosen entry.
import type { RowItem } from "./messageRows";

/** Own text messages can be edited this long after they were sent. */
export const EDIT_WINDOW_MS = 48 * 3_600 * 1_000;

export type MenuAction =
  | "retry"
  | "cancelUpload"
  | "reply"
  | "copy"
  | "forward"
  | "pin"
  | "star"
  | "edit"
  | "delete"
  | "report"
  | "block"
  | "select";

export interface MenuEntry {
  kind: "entry";
  action: MenuAction;
  labelKey: string;
  /** Shows a check mark: the message is pinned or starred. */
  checked?: boolean;
  danger?: boolean;
}

export type MenuItem = MenuEntry | { kind: "divider" };

export interface MenuFacts {
  /** Sent by the signed-in user. */
  mine: boolean;
  botChannel: boolean;
  canPin: boolean;
  pinned: boolean;
  starred: boolean;
  /** The message has something to forward (files, or text that is not blank). */
  forwardable: boolean;
  /** A report screen exists to open. */
  reportAvailable: boolean;
  /** For a pending item: a failed file send that can be sent again. */
  retryable: boolean;
  now: number;
}

const NOT_FORWARDED_TYPES = new Set(["poll", "checklist"]);

export function isEditable(message: RowItem, mine: boolean, now: number): boolean {
  if (!mine || message.type !== "text") return false;
  const sent = new Date(message.created_at).getTime();
  return Number.isFinite(sent) && now - sent <= EDIT_WINDOW_MS;
}

function entry(action: MenuAction, labelKey: string, extra: Partial<MenuEntry> = {}): MenuEntry {
  return { kind: "entry", action, labelKey, ...extra };
}

const DIVIDER: MenuItem = { kind: "divider" };

function pendingEntries(facts: MenuFacts): MenuItem[] {
  const items: MenuItem[] = [];
  if (facts.retryable) items.push(entry("retry", "chatArea.retry"));
  items.push(entry("cancelUpload", "chatArea.cancelUpload", { danger: true }));
  return items;
}

/** The menu of one item of the list, top to bottom. */
export function messageMenuEntries(message: RowItem, facts: MenuFacts): MenuItem[] {
  if (message.pending !== undefined) return pendingEntries(facts);
  const system = message.type === "system";
  const items: MenuItem[] = [];
  const push = (shown: boolean, ...added: MenuItem[]) => {
    if (shown) items.push(...added);
  };
  push(!system && !facts.botChannel, entry("reply", "chatArea.reply"));
  push(message.type === "text", entry("copy", "chatArea.copy"));
  push(!system && !NOT_FORWARDED_TYPES.has(message.type) && facts.forwardable, entry("forward", "chatArea.forward"));
  push(!system, DIVIDER);
  push(!system && facts.canPin && !facts.botChannel, entry("pin", "chatArea.pin", { checked: facts.pinned }));
  push(!system, entry("star", "starred.label", { checked: facts.starred }));
  push(!system, DIVIDER);
  push(isEditable(message, facts.mine, facts.now), entry("edit", "common.edit"));
  items.push(entry("delete", "common.delete", { danger: true }));
  const aboutSender = !facts.mine && !system && !facts.botChannel;
  push(aboutSender, DIVIDER);
  push(aboutSender && facts.reportAvailable, entry("report", "profile.report"));
  push(aboutSender && message.sender_id !== "", entry("block", "chatArea.blockUser", { danger: true }));
  items.push(DIVIDER, entry("select", "chatArea.select"));
  return items;
}

/** The menu keeps this far inside the window's edges. */
export const MENU_MARGIN_PX = 8;

export interface Size {
  width: number;
  height: number;
}

/**
 * Where the menu's top left corner goes, in the zoomed body's CSS pixels:
 * at the pointer, moved left or up so that it ends 8 px inside the window,
 * and never closer than 8 px to the left and top. The pointer, the menu's
 * size and the window are in window pixels (WebKitGTK reports pointer
 * positions so, whatever the body's zoom), which the zoom divides.
 */
export function menuPosition(pointer: { x: number; y: number }, menu: Size, window: Size, zoom: number) {
  const fit = (at: number, length: number, room: number) =>
    Math.max(MENU_MARGIN_PX, Math.min(at, room - MENU_MARGIN_PX - length));
  return {
    left: fit(pointer.x, menu.width, window.width) / zoom,
    top: fit(pointer.y, menu.height, window.height) / zoom,
  };
}
