// The workspace's "Team chats" tab: own public rooms, or a server search
// whose results the user can join.
import type { Tab } from "../app";
import type { Channel } from "../server/records";

export interface PublicChannelsTabProps {
  channels: readonly Channel[];
  myId: string;
  selectedChannelId: string | null;
  currentTenantId: string;
  searchText: string;
  onSearchText: (text: string) => void;
  searchQuery: string;
  onRefreshChannels: () => Promise<void>;
  onSelectChannel: (id: string) => void;
  onTabChange: (tab: Tab) => void;
}

export function PublicChannelsTab(props: PublicChannelsTabProps) {
  void props;
  return null;
}
