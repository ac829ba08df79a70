// What a message's context menu offers, and where it opens so that it stays
// inside the window.
import type { OpenChatMessage } from "../server/featureRecords";
import { isNoticeMessage } from "./messageGroups";

export type MessageMenuEntry = "unhide" | "reply" | "copy" | "pin" | "unpin" | "edit" | "delete" | "hide" | "report";

export interface MessageMenuContext {
  message: OpenChatMessage;
  mine: boolean;
  /** The user owns this room (never in a DM). */
  isOwner: boolean;
  isDM: boolean;
  closed: boolean;
  pinned: boolean;
}

export function showsQuickReactions({ message, closed }: MessageMenuContext): boolean {
  return !closed && !isNoticeMessage(message);
}

export function messageMenuEntries(context: MessageMenuContext): MessageMenuEntry[] {
  const { message, mine, isOwner, isDM, closed, pinned } = context;
  const ownerHere = isOwner && !isDM;
  if (isNoticeMessage(message)) return message.moderated_by === "owner" && ownerHere ? ["unhide"] : [];
  const isText = message.type === "text";
  const entries: MessageMenuEntry[] = [];
  if (!closed) entries.push("reply");
  if (isText && message.content !== "") entries.push("copy");
  if (ownerHere && !closed) entries.push(pinned ? "unpin" : "pin");
  if (mine && isText && !closed) entries.push("edit");
  if (mine) entries.push("delete");
  if (!mine && ownerHere) entries.push("hide");
  if (!mine) entries.push("report");
  return entries;
}

const MENU_WIDTH = 300;
const ENTRY_HEIGHT = 36;
const MENU_CHROME = 70;

/** The pointer position, moved left and up as far as the menu needs to fit. */
export function menuPosition(
  x: number,
  y: number,
  entryCount: number,
  viewport: { width: number; height: number },
): { left: number; top: number } {
  return {
    left: Math.min(x, viewport.width - MENU_WIDTH),
    top: Math.min(y, viewport.height - (entryCount * ENTRY_HEIGHT + MENU_CHROME)),
  };
}
