// Joining a public room from the search results, then opening it in the
// chats tab once the channel list holds it.
import { useCallback } from "react";

import { useApp } from "../app";
import { channelFullInfo, type ChannelFullInfo } from "./channelFull";
import { useAnswerGate } from "./latestAnswer";

export interface PublicChannelJoinDeps {
  space: string;
  onRefreshChannels: () => Promise<void>;
  /** Opens a channel: selects it and shows the chats tab. */
  onOpenChannel: (id: string) => void;
  onChannelFull: (info: ChannelFullInfo | null) => void;
}

/**
 * Only a full room is told to the user; every other failure is logged. A
 * join whose answer comes after the user left the tab or the space, or
 * after a newer join, still reloads the list but opens nothing.
 */
export function usePublicChannelJoin({
  space,
  onRefreshChannels,
  onOpenChannel,
  onChannelFull,
}: PublicChannelJoinDeps): (channelId: string) => Promise<void> {
  const { realtime } = useApp().services;
  const gate = useAnswerGate(space);
  return useCallback(
    async (channelId: string) => {
      onChannelFull(null);
      const ticket = gate.begin(space);
      try {
        await realtime.rpc("joinPublicChannel", { channel_id: channelId });
      } catch (error) {
        console.error("Failed to join channel:", error);
        if (ticket.current()) onChannelFull(channelFullInfo(error));
        return;
      }
      try {
        await onRefreshChannels();
      } catch (error) {
        // The room is joined; the next reload lists it.
        console.error("Failed to reload channels after joining:", error);
      }
      if (ticket.current()) onOpenChannel(channelId);
    },
    [gate, onChannelFull, onOpenChannel, onRefreshChannels, realtime, space],
  );
}
