// The chats tab: the search box, the messages the search found, and every
// conversation of the space as one fixed-height row, windowed so that a
// space with thousands of conversations lays out as fast as one with a few.
// Under an all but empty list a new user gets first steps.
import clsx from "clsx";
import { useCallback, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";

import { PERSONAL_TENANT_ID, type Channel, type User } from "../server/records";
import { PullToRefreshIndicator } from "../widgets/PullToRefreshIndicator";
import { usePullToRefresh } from "../widgets/usePullToRefresh";
import { VirtualList, type VirtualListHandle } from "../widgets/VirtualList";
import { ChannelContextMenu, type ChannelMenuTarget } from "./ChannelContextMenu";
import "./ChatList.css";
import { ChannelRow } from "./ChannelRow";
import { firstStepsKind, orderedChatChannels } from "./chatList";
import { FirstSteps, type FirstStepsActions } from "./FirstSteps";
import { SearchResultRow } from "./SearchResultRow";
import { SidebarSearch } from "./SidebarSearch";
import { useMessageSearch } from "./useMessageSearch";

export type { FirstStepsActions } from "./FirstSteps";

/** The height of a row in px; the stylesheet lays the row out to it. */
export const CHANNEL_ROW_HEIGHT = 68;
/** The height of a found message's row in px. */
export const SEARCH_RESULT_ROW_HEIGHT = 60;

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

const noop = () => {};
const resolved = () => Promise.resolve();
const NO_CHANNELS: ReadonlyMap<string, Channel> = new Map();

export function ChatList({
  channels,
  myId,
  currentUser,
  selectedChannelId,
  onSelectChannel,
  searchText = "",
  onSearchText = noop,
  searchQuery = "",
  currentTenantId = PERSONAL_TENANT_ID,
  channelsConfirmed = false,
  onRefreshChannels = resolved,
  firstSteps,
}: ChatListProps) {
  const { t } = useTranslation();
  const searching = searchText.trim() !== "";
  const rows = useMemo(() => orderedChatChannels(channels, searchText, myId), [channels, searchText, myId]);
  const messageSearch = useMessageSearch(searchQuery, currentTenantId);
  const results = useMemo(() => (searching ? messageSearch.results : []), [searching, messageSearch.results]);
  // Only search results look channels up by id: a list of thousands keeps no index while none are shown.
  const hasResults = results.length > 0;
  const byId = useMemo(
    () => (hasResults ? new Map(channels.map((channel) => [channel.id, channel])) : NO_CHANNELS),
    [channels, hasResults],
  );

  const [menu, setMenu] = useState<ChannelMenuTarget | null>(null);
  const openMenu = useCallback((channelId: string, x: number, y: number) => setMenu({ channelId, x, y }), []);
  const closeMenu = useCallback(() => setMenu(null), []);

  const [listElement, setListElement] = useState<HTMLElement | null>(null);
  const listRef = useCallback((handle: VirtualListHandle | null) => setListElement(handle?.element() ?? null), []);
  const pull = usePullToRefresh(listElement, onRefreshChannels, !searching);

  const steps =
    firstSteps !== undefined && channelsConfirmed && !searching
      ? firstStepsKind(channels, currentTenantId === PERSONAL_TENANT_ID)
      : null;

  const keyOf = useCallback((index: number) => rows[index].id, [rows]);
  const renderRow = (index: number) => {
    const channel = rows[index];
    return (
      <ChannelRow
        channel={channel}
        myId={myId}
        active={channel.id === selectedChannelId}
        onSelect={onSelectChannel}
        onContextMenu={openMenu}
      />
    );
  };
  const resultKey = useCallback((index: number) => results[index].id, [results]);
  const renderResult = (index: number) => {
    const message = results[index];
    return (
      <SearchResultRow
        message={message}
        channel={byId.get(message.channel_id)}
        myId={myId}
        onOpen={(channelId, messageId) => onSelectChannel(channelId, messageId)}
      />
    );
  };

  return (
    <div className="chat-list">
      <SidebarSearch value={searchText} onChange={onSearchText} placeholder={t("sidebar.searchChats")} />
      <div className={clsx("chat-list-body", steps !== null && "with-first-steps")}>
        {searching && results.length > 0 && (
          <div className="search-section">
            <div className="search-section-title">{t("sidebar.messageSearchResults")}</div>
            <VirtualList
              className="search-results"
              count={results.length}
              keyOf={resultKey}
              renderRow={renderResult}
              rowHeight={SEARCH_RESULT_ROW_HEIGHT}
            />
          </div>
        )}
        {searching && <div className="search-section-title">{t("sidebar.chats")}</div>}
        <PullToRefreshIndicator pull={pull.pull} refreshing={pull.refreshing} />
        {messageSearch.searching && <div className="loading-text">{t("sidebar.searching")}</div>}
        <VirtualList
          ref={listRef}
          className="channel-list"
          count={rows.length}
          keyOf={keyOf}
          renderRow={renderRow}
          rowHeight={CHANNEL_ROW_HEIGHT}
        />
        {steps !== null && firstSteps !== undefined && <FirstSteps kind={steps} actions={firstSteps} />}
        {searching && !messageSearch.searching && rows.length === 0 && results.length === 0 && (
          <div className="tab-placeholder">{t("sidebar.noSearchResults")}</div>
        )}
      </div>
      {menu !== null && (
        <ChannelContextMenu
          target={menu}
          channels={channels}
          myId={myId}
          userShowsTyping={currentUser?.settings?.show_typing_indicator !== false}
          onClose={closeMenu}
        />
      )}
    </div>
  );
}
