// The workspace's "Team chats" tab: own public rooms, or a server search
// whose results the user can join.
import { useCallback, useMemo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import type { Tab } from "../app";
import type { Channel } from "../server/records";
import { VirtualList } from "../widgets/VirtualList";
import "./ChatList.css";
import "./PublicChannelsTab.css";
import type { ChannelFullInfo } from "./channelFull";
import { ChannelFullNotice } from "./ChannelFullNotice";
import { MyPublicChannelRow, PublicSearchResultRow } from "./PublicChannelRows";
import { SidebarSearch } from "./SidebarSearch";
import { usePublicChannelJoin } from "./usePublicChannelJoin";
import { usePublicChannelSearch } from "./usePublicChannelSearch";

/** The height of a row in px; the stylesheet lays the row out to it. */
export const PUBLIC_ROW_HEIGHT = 68;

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
  /** The last join refused for a full room, held by the sidebar so it outlives a tab change. */
  channelFull: ChannelFullInfo | null;
  onChannelFull: (info: ChannelFullInfo | null) => void;
}

export function PublicChannelsTab({
  channels,
  selectedChannelId,
  currentTenantId,
  searchText,
  onSearchText,
  searchQuery,
  onRefreshChannels,
  onSelectChannel,
  onTabChange,
  channelFull,
  onChannelFull,
}: PublicChannelsTabProps) {
  const { t } = useTranslation();
  const search = usePublicChannelSearch(currentTenantId, searchQuery);
  // The detail pane shows a conversation only on the chats tab: opening one goes there.
  const openChannel = useCallback(
    (id: string) => {
      onSelectChannel(id);
      onTabChange("chats");
    },
    [onSelectChannel, onTabChange],
  );
  const join = usePublicChannelJoin({
    space: currentTenantId,
    onRefreshChannels,
    onOpenChannel: openChannel,
    onChannelFull,
  });
  const onResult = useCallback(
    (channel: Channel) => (channel.is_member ? openChannel(channel.id) : void join(channel.id)),
    [join, openChannel],
  );
  const onMine = useCallback((channel: Channel) => openChannel(channel.id), [openChannel]);

  const typed = searchText.trim();
  // Until the typed text has rested and its answer is back, "no results" would be a guess.
  const searching = typed !== "" && (search.searching || typed !== searchQuery);
  const mine = useMemo(() => channels.filter((channel) => channel.type === "public"), [channels]);

  return (
    <div className="public-channels-tab">
      <SidebarSearch value={searchText} onChange={onSearchText} placeholder={t("sidebar.searchPublicChannels")} />
      <div className="sidebar-section-hint">{t("sidebar.publicChannelsSubtitle")}</div>
      {channelFull !== null && <ChannelFullNotice info={channelFull} />}
      {typed !== "" ? (
        <div className="channel-list public-channel-list">
          {searching && <div className="loading-text">{t("sidebar.searching")}</div>}
          {!searching && search.results.length === 0 && (
            <div className="tab-placeholder">{t("sidebar.noSearchResults")}</div>
          )}
          <PublicRows
            rows={search.results}
            renderRow={(channel) => <PublicSearchResultRow channel={channel} onClick={onResult} />}
          />
        </div>
      ) : (
        <div className="channel-list public-channel-list">
          {mine.length === 0 && <div className="tab-placeholder">{t("sidebar.noPublicChannelsYet")}</div>}
          <PublicRows
            rows={mine}
            renderRow={(channel) => (
              <MyPublicChannelRow channel={channel} active={channel.id === selectedChannelId} onClick={onMine} />
            )}
          />
        </div>
      )}
    </div>
  );
}

interface PublicRowsProps {
  rows: readonly Channel[];
  renderRow: (channel: Channel) => ReactNode;
}

/** A workspace may hold thousands of rooms: only the rows in view are laid out. */
function PublicRows({ rows, renderRow }: PublicRowsProps) {
  const keyOf = useCallback((index: number) => rows[index].id, [rows]);
  return (
    <VirtualList
      className="public-channel-rows"
      count={rows.length}
      keyOf={keyOf}
      renderRow={(index) => renderRow(rows[index])}
      rowHeight={PUBLIC_ROW_HEIGHT}
    />
  );
}
