// The chats tab's list: every conversation of the space as one fixed-height
// row, windowed so that a space with thousands of conversations lays out
// as fast as one with a few.
import { useCallback, useMemo } from "react";

import type { Channel, User } from "../server/records";
import { VirtualList } from "../widgets/VirtualList";
import "./ChatList.css";
import { ChannelRow } from "./ChannelRow";
import { orderedChatChannels } from "./chatList";
import type { InviteLinkState } from "./useInviteLink";

/** The height of a row in px; the stylesheet lays the row out to it. */
export const CHANNEL_ROW_HEIGHT = 68;

/** What the first-steps rows under an empty list do. */
export interface FirstStepsActions {
  inviteLink: InviteLinkState;
  /** "Create team": the workspace settings. */
  onCreateWorkspace: () => void;
  onBrowseOpenChat: () => void;
  /** The workspace's "Invite teammates": the add-contact dialog, as the header button opens it. */
  onInviteTeammates: () => void;
  /** The open-chat feature is reported unavailable: no "Browse Open Chat" row. */
  openChatUnavailable: boolean;
}

export interface ChatListProps {
  channels: readonly Channel[];
  myId: string;
  currentUser?: User;
  selectedChannelId: string | null;
  /** With a message id the conversation opens at that message. */
  onSelectChannel: (id: string, messageId?: string) => void;
  searchText?: string;
  onSearchText?: (text: string) => void;
  /** The search text once settled for 300 ms, trimmed; "" while blank. */
  searchQuery?: string;
  currentTenantId?: string;
  channelsConfirmed?: boolean;
  onRefreshChannels?: () => Promise<void>;
  firstSteps?: FirstStepsActions;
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
