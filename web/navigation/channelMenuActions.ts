// What the chat row's menu offers for one conversation, and what each entry
// asks of the server. The list itself is not changed here: it reloads when
// the page hears "halvoren:channelsChanged".
import { CHANNELS_CHANGED_EVENT, dispatchPageEvent } from "../app";
import type { Channel } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { isBotChannel, isMuted, isPinned } from "./chatList";

export type ChannelMenuEntry =
  | { kind: "pin"; labelKey: "sidebar.pinChannel" | "sidebar.unpinChannel" }
  | { kind: "mute"; labelKey: "sidebar.muteChannel" | "sidebar.unmuteChannel" }
  | { kind: "typing"; labelKey: "sidebar.typingOff" | "sidebar.typingOn" };

export const ENTRY_ICONS: Record<ChannelMenuEntry["kind"], string> = { pin: "📌", mute: "🔔", typing: "⌨️" };

function typingShown(channel: Channel): boolean {
  return channel.my_settings.show_typing_indicator !== false;
}

/**
 * Pin and mute for every conversation; the typing switch only where typing
 * is shown at all: not in the notes to self, not with a bot, and not when
 * the user has switched typing indicators off everywhere.
 */
export function channelMenuEntries(channel: Channel, myId: string, userShowsTyping: boolean): ChannelMenuEntry[] {
  const entries: ChannelMenuEntry[] = [
    { kind: "pin", labelKey: isPinned(channel) ? "sidebar.unpinChannel" : "sidebar.pinChannel" },
    { kind: "mute", labelKey: isMuted(channel, myId) ? "sidebar.unmuteChannel" : "sidebar.muteChannel" },
  ];
  if (channel.type !== "self" && userShowsTyping && !isBotChannel(channel)) {
    entries.push({ kind: "typing", labelKey: typingShown(channel) ? "sidebar.typingOff" : "sidebar.typingOn" });
  }
  return entries;
}

const FAILURE_LINES: Record<ChannelMenuEntry["kind"], string> = {
  pin: "Pin toggle failed:",
  mute: "Notification toggle failed:",
  typing: "Typing indicator toggle failed:",
};

/** Flips the entry's setting on the server; on success the list is asked to reload, a failure is only logged. */
export async function runChannelMenuEntry(
  rpc: RpcCall,
  kind: ChannelMenuEntry["kind"],
  channel: Channel,
  myId: string,
  now: () => Date = () => new Date(),
): Promise<void> {
  try {
    if (kind === "pin") {
      const pinnedAt = isPinned(channel) ? null : now().toISOString();
      await rpc("updateMemberSettings", { channel_id: channel.id, settings: { pinned_at: pinnedAt } });
    } else if (kind === "mute") {
      const notification = isMuted(channel, myId) ? "all" : "none";
      await rpc("updateNotification", { channel_id: channel.id, notification });
    } else {
      const shown = typingShown(channel);
      await rpc("updateMemberSettings", { channel_id: channel.id, settings: { show_typing_indicator: !shown } });
    }
  } catch (error) {
    console.error(FAILURE_LINES[kind], error);
    return;
  }
  dispatchPageEvent(CHANNELS_CHANGED_EVENT);
}

export interface MenuPlacementInput {
  /** The pointer, in window pixels. */
  x: number;
  y: number;
  /** The menu's size in window pixels. */
  width: number;
  height: number;
  viewportWidth: number;
  viewportHeight: number;
  zoom: number;
}

const EDGE_GAP_PX = 4;

/**
 * Where the menu goes, in the zoomed page's CSS pixels: at the pointer, or
 * moved left and up just enough to stay inside the window (a row near the
 * bottom would otherwise open it half out of sight).
 */
export function menuPlacement(input: MenuPlacementInput): { left: number; top: number } {
  const { x, y, width, height, viewportWidth, viewportHeight, zoom } = input;
  const left = Math.max(0, Math.min(x, viewportWidth - width - EDGE_GAP_PX));
  const top = Math.max(0, Math.min(y, viewportHeight - height - EDGE_GAP_PX));
  return { left: left / zoom, top: top / zoom };
}
