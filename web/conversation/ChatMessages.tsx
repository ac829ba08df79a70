// The scrolling message list of the open channel: a windowed list of the
// display list's rows (only those near the viewport are in the page, so ten
// thousand loaded messages cost what fifty do), the older-page pill, and
// the scroll-to-bottom button with its new-message counter.
import { CaretDown } from "@phosphor-icons/react";
import clsx from "clsx";
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  type PointerEvent,
  type ReactNode,
} from "react";
import { useTranslation } from "react-i18next";

import { useStore, useStoreValue } from "../widgets/createStore";
import { VirtualList, type VirtualListHandle } from "../widgets/VirtualList";
import { rowsAddedAbove } from "../widgets/windowing";
import type { ChatViewStore } from "./chatViewStore";
import type { ListScroller } from "./listScroll";
import type { ListMessage } from "./messageList";
import type { ListState } from "./messageListState";
import type { RowCallbacks } from "./MessageRow";
import { MessageListItem } from "./MessageRows";
import { rowFacts, type RowContext, type RowItem } from "./messageRows";
import { showsScrollButton } from "./scrollRules";
import { selectableIds } from "./selection";
import { useDragSelection } from "./useDragSelection";
import "./MessageRow.css";

/** A message row's height before it has been laid out. */
const ESTIMATED_ROW_PX = 64;
const OVERSCAN_ROWS = 6;

const sameId = (a: { id: string }, b: { id: string }) => a.id === b.id;

export interface ChatMessagesProps {
  state: ListState;
  items: readonly RowItem[];
  context: RowContext;
  channelType: string;
  botChannel: boolean;
  callbacks: RowCallbacks;
  scroller: ListScroller;
  typingActive: boolean;
  /** The composer's height: it is laid over the list's end, which leaves that much room below the last row. */
  endSpace: number;
  stickerPanelOpen?: boolean;
  /** The view's shared record: selection mode and the selected rows. */
  view: ChatViewStore;
  /** The editor of the message edited in place (the view record names it). */
  editArea?: ReactNode;
}

interface ChatRowProps {
  items: readonly RowItem[];
  index: number;
  item: RowItem;
  context: RowContext;
  channelType: string;
  botChannel: boolean;
  callbacks: RowCallbacks;
  highlighted: boolean;
  lead: "loading" | "start" | null;
  selectionMode: boolean;
  selected: boolean;
  onPointerDown: (event: PointerEvent) => void;
  /** The in-place editor, given only to the row being edited. */
  editArea?: ReactNode;
  reactionPickerOpen: boolean;
}

// Rows re-render only when their own item, neighbours or marks change, not on every scroll step.
const ChatRow = memo(function ChatRow({
  items,
  index,
  item,
  context,
  channelType,
  botChannel,
  callbacks,
  highlighted,
  lead,
  selectionMode,
  selected,
  onPointerDown,
  editArea,
  reactionPickerOpen,
}: ChatRowProps) {
  const { t } = useTranslation();
  // The facts read only this row and its neighbours, which are in the props.
  const facts = rowFacts(items, index, context);
  return (
    <div className="chat-row" onPointerDown={selectionMode ? onPointerDown : undefined}>
      {lead === "loading" && <div className="loading-text">{t("chatArea.loadingMessages")}</div>}
      {lead === "start" && <div className="messages-start">{t("chatArea.conversationStart")}</div>}
      <MessageListItem
        item={item}
        facts={facts}
        currentUserId={context.userId}
        channelType={channelType}
        botChannel={botChannel}
        callbacks={callbacks}
        highlighted={highlighted}
        selectionMode={selectionMode}
        selected={selected}
        editing={editArea !== undefined}
        editArea={editArea}
        reactionPickerOpen={reactionPickerOpen}
      />
    </div>
  );
});

export function ChatMessages({
  state,
  items,
  context,
  channelType,
  botChannel,
  callbacks,
  scroller,
  typingActive,
  endSpace,
  stickerPanelOpen = false,
  view: chatView,
  editArea,
}: ChatMessagesProps) {
  const { t } = useTranslation();
  const list = useRef<VirtualListHandle>(null);
  const view = useStore(scroller.view);
  const messages: readonly ListMessage[] = state.messages;

  useLayoutEffect(() => {
    if (list.current === null) return;
    return scroller.attach(list.current);
  }, [scroller]);

  // After the list's own corrections of this commit, before paint.
  const committed = useRef<{ items: readonly RowItem[]; messages: readonly ListMessage[] }>({ items, messages });
  useLayoutEffect(() => {
    const previous = committed.current;
    const next = { items, messages };
    committed.current = next;
    if (previous.items === items && previous.messages === messages) return;
    scroller.listChanged(previous, next, rowsAddedAbove(previous.messages, messages, sameId));
  }, [items, messages, scroller]);

  const initialLoaded = state.initialLoaded;
  const hasMessages = messages.length > 0;
  const loadedOnce = useRef(false);
  useEffect(() => {
    if (!initialLoaded) {
      loadedOnce.current = false;
      return;
    }
    if (loadedOnce.current) return;
    loadedOnce.current = true;
    scroller.initialLoadDone(hasMessages);
  }, [initialLoaded, hasMessages, scroller]);

  // Selection mode: the rows show their check boxes and a press starts a drag selection.
  const selectionMode = useStoreValue(chatView, (record) => record.selectionMode);
  const selectedIds = useStoreValue(chatView, (record) => record.selectedIds);
  const editingId = useStoreValue(chatView, (record) => record.editingId);
  const selectable = useMemo(() => selectableIds(items), [items]);
  const onRowPointerDown = useDragSelection({
    view: chatView,
    order: selectable,
    listElement: () => list.current?.element() ?? null,
  });

  // A click anywhere in the list but on a reaction trigger or the picker itself closes the open picker.
  // A click in the picker is its own (a pick closes it): closing here first would take the picked button
  // out of the page before its handler runs.
  const reactionPickerFor = useStoreValue(chatView, (record) => record.reactionPickerFor);
  useEffect(() => {
    const element = list.current?.element();
    if (reactionPickerFor === null || element === null || element === undefined) return;
    const close = (event: MouseEvent) => {
      if (event.target instanceof Element && event.target.closest(".reaction-trigger, .reaction-picker") !== null)
        return;
      chatView.update({ reactionPickerFor: null });
    };
    element.addEventListener("click", close);
    return () => element.removeEventListener("click", close);
  }, [reactionPickerFor, chatView]);

  const keyOf = useCallback((index: number) => items[index]?.id ?? `row-${index}`, [items]);
  const lead = state.loading ? "loading" : !state.hasMore ? "start" : null;
  const highlightedId = view.highlightedId;
  const renderRow = (index: number) => {
    const item = items[index];
    return (
      <ChatRow
        items={items}
        index={index}
        item={item}
        context={context}
        channelType={channelType}
        botChannel={botChannel}
        callbacks={callbacks}
        highlighted={item.id === highlightedId}
        lead={index === 0 ? lead : null}
        selectionMode={selectionMode}
        selected={selectedIds.has(item.id)}
        onPointerDown={onRowPointerDown}
        editArea={item.id === editingId ? editArea : undefined}
        reactionPickerOpen={item.id === reactionPickerFor}
      />
    );
  };

  const pillShown = state.loadingOlder && (view.nearTop || view.clamped);
  const buttonShown = showsScrollButton(view.showButton, state.detached, stickerPanelOpen);
  const newCount = view.newCount;

  return (
    <>
      {items.length === 0 && state.loading && (
        <div className="loading-text chat-loading">{t("chatArea.loadingMessages")}</div>
      )}
      {pillShown && (
        <div className="loading-older-overlay">
          <div className="loading-older-pill">
            <span className="loading-older-spinner" />
            {t("chatArea.loadingOlderMessages")}
          </div>
        </div>
      )}
      <VirtualList
        ref={list}
        className={clsx("chat-messages", typingActive && "typing-active")}
        count={items.length}
        keyOf={keyOf}
        renderRow={renderRow}
        estimatedRowHeight={ESTIMATED_ROW_PX}
        overscan={OVERSCAN_ROWS}
        anchorAtTop
        holdEnd={scroller.holdsEnd}
        endSpace={endSpace}
        onScrolled={scroller.scrolled}
      />
      {buttonShown && (
        <button
          type="button"
          className={clsx("scroll-bottom-btn", newCount > 0 && "has-new")}
          onClick={() => void scroller.clickScrollButton()}
        >
          {newCount > 0 && <span className="new-msg-label">{t("chatArea.newMessages", { count: newCount })}</span>}
          <CaretDown size={18} aria-hidden />
        </button>
      )}
    </>
  );
}
