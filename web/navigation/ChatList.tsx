// The chats tab's list: every conversation of the space as one fixed-height
// row, windowed so that a space with thousands of conversations lays out
// as fast as one with a few.
import { useCallback, useMemo } from "react";

import type { Channel } from "../server/records";
import { VirtualList } from "../widgets/VirtualList";
import "./ChatList.css";
import { ChannelRow } from "./ChannelRow";
import { orderedChatChannels } from "./chatList";

/** The height of a row in px; the stylesheet lays the row out to it. */
export const CHANNEL_ROW_HEIGHT = 68;

export interface ChatListProps {
  channels: readonly Channel[];
  myId: string;
  selectedChannelId: string | null;
  onSelectChannel: (id: string) => void;
}

export function ChatList({ channels, myId, selectedChannelId, onSelectChannel }: ChatListProps) {
  const rows = useMemo(() => orderedChatChannels(channels), [channels]);
  const keyOf = useCallback((index: number) => rows[index].id, [rows]);
  const renderRow = (index: number) => {
    const channel = rows[index];
    return (
      <ChannelRow channel={channel} myId={myId} active={channel.id === selectedChannelId} onSelect={onSelectChannel} />
    );
  };
  return (
    <VirtualList
      className="channel-list"
      count={rows.length}
      keyOf={keyOf}
      renderRow={renderRow}
      rowHeight={CHANNEL_ROW_HEIGHT}
    />
  );
}
