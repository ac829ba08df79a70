// The entries of the header's "more" menu, by the kind of conversation and
// by which of the screens it opens exist.
import type { Channel } from "../server/records";

export type HeaderMenuAction = "scheduled" | "notifications" | "typing" | "background" | "report" | "block" | "leave";

export type HeaderMenuEntry = { kind: "divider" } | { kind: "action"; action: HeaderMenuAction; danger: boolean };

export interface HeaderMenuInput {
  channel: Channel;
  /** A bot conversation. */
  bot: boolean;
  /** The other member of a direct chat, when there is one. */
  peerId: string | null;
  /** The report screen exists. */
  canReport: boolean;
}

function action(name: HeaderMenuAction, danger = false): HeaderMenuEntry {
  return { kind: "action", action: name, danger };
}

const DIVIDER: HeaderMenuEntry = { kind: "divider" };

export function headerMenuEntries({ channel, bot, peerId, canReport }: HeaderMenuInput): HeaderMenuEntry[] {
  const self = channel.type === "self";
  const direct = channel.type === "direct";
  const entries: HeaderMenuEntry[] = [];
  if (channel.type !== "public" && !bot) entries.push(action("scheduled"));
  if (!self) entries.push(action("notifications"));
  if (direct && !bot) entries.push(action("typing"));
  entries.push(action("background"));
  if (direct && !bot && peerId !== null) {
    entries.push(DIVIDER);
    if (canReport) entries.push(action("report"));
    entries.push(action("block", true));
  }
  if (!self && !bot) entries.push(DIVIDER, action("leave", true));
  return entries;
}
