// The message actions of the open conversation wired to its list, its
// server and its shared view record: the context menu and what its entries
// do, the in-place edit, the delete question, stars, pins and the pinned
// bar, reactions, and blocking or reporting a sender.
import { useCallback, useEffect, useMemo, useState, type MouseEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import { i18n } from "../appearance/i18n";
import type { Channel, Message, Reaction, User } from "../server/records";
import { message as messageDialog } from "../shell/dialog";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { createStore, useStore, useStoreValue, type Store } from "../widgets/createStore";
import type { ChatViewStore } from "./chatViewStore";
import { copyTextToClipboard } from "./clipboard";
import type { Conversation } from "./conversationStore";
import { DeleteConfirmPopup } from "./DeleteConfirmPopup";
import { canForward, storageBase } from "./forwardFiles";
import { laterPart } from "./laterParts";
import {
  applyReaction,
  blockUser,
  deleteMessages,
  deleteRequestFor,
  saveEdit,
  toggleStar,
  togglePinnedMessage,
  withLoadedStars,
  type ActionRpc,
  type DeleteMode,
} from "./messageActions";
import { MessageContextMenu } from "./MessageContextMenu";
import { MessageEditArea } from "./MessageEditArea";
import { messageMenuEntries, type MenuAction } from "./messageMenu";
import type { RowItem } from "./messageRows";
import type { PendingSend } from "./pendingSends";
import { PinnedBar } from "./PinnedBar";
import type { OpenMessageList } from "./textSend";

export interface MessageActionsOptions {
  view: ChatViewStore;
  channel: Channel;
  currentUser: User;
  conversation: Conversation;
  list: OpenMessageList;
  /** The display list the rows are drawn from. */
  items: readonly RowItem[];
  pendingSends: readonly PendingSend[];
  rpc: ActionRpc;
  deleteCachedMessage: (id: string) => Promise<void>;
  jumpToMessage: (id: string) => void;
  retryPendingSend: (item: RowItem) => void;
  cancelPendingSend: (item: RowItem) => void;
}

export interface MessageActions {
  onContextMenu: (event: MouseEvent, item: RowItem) => void;
  applyReaction: (item: RowItem, emoji: string) => void;
  starredIds: ReadonlySet<string>;
  /** The in-place editor of the message `view.editingId`. */
  editArea: ReactNode;
  pinnedBar: ReactNode;
  /** The menu, the delete question and the dialogs, drawn over the view. */
  layer: ReactNode;
}

/** The bubble's content width, to keep the bubble as wide while its text is edited. */
function bubbleContentWidth(messageId: string): number | null {
  const bubble = document.getElementById(`msg-${messageId}`)?.querySelector<HTMLElement>(".message");
  if (bubble === null || bubble === undefined) return null;
  const style = getComputedStyle(bubble);
  return bubble.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
}

// Supplied once at start-up by the area that owns it, or null.
const ReportModal = laterPart("ReportModal");

function showPinLimit(): void {
  messageDialog(i18n.t("chatArea.pinLimitBody"), { title: i18n.t("chatArea.pinLimitTitle"), kind: "info" }).catch(
    (error: unknown) => console.warn("[Pin] the pin limit notice could not be shown:", error),
  );
}

export function useMessageActions(options: MessageActionsOptions): MessageActions {
  const { view, channel, currentUser, conversation, list, items, pendingSends, rpc } = options;
  const { retryPendingSend, cancelPendingSend, deleteCachedMessage, jumpToMessage } = options;
  const { t } = useTranslation();
  const channelId = channel.id;
  const botChannel = channel.settings.bot === true;
  const viewState = useStore(view);
  const listState = useStoreValue(conversation.store, (record) => record.channels[channelId]);

  // Stars the user gave; every loaded message the server marks starred joins.
  const [starredStore] = useState<Store<ReadonlySet<string>>>(() => createStore<ReadonlySet<string>>(new Set()));
  const starredIds = useStore(starredStore);
  const messages = listState?.messages;
  useEffect(() => {
    if (messages !== undefined) starredStore.set((current) => withLoadedStars(current, messages));
  }, [messages, starredStore]);

  const [editText, setEditText] = useState("");
  const [editWidth, setEditWidth] = useState<number | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [blockTarget, setBlockTarget] = useState<string | null>(null);
  const [reportTarget, setReportTarget] = useState<string | null>(null);
  // The edit window is judged at the time the menu opened.
  const [menuOpenedAt, setMenuOpenedAt] = useState(0);

  // Read at call time: the list as it is when the action runs.
  const listed = useCallback(
    (id: string): Message | undefined =>
      conversation.store.get().channels[channelId]?.messages.find((message) => message.id === id),
    [conversation, channelId],
  );
  const pinnedIds = useMemo(
    () => new Set((listState?.pinnedMessages ?? []).map((message) => message.id)),
    [listState?.pinnedMessages],
  );

  const closeMenu = useCallback(() => view.update({ contextMenu: null }), [view]);

  const startEdit = useCallback(
    (message: Message) => {
      setEditWidth(bubbleContentWidth(message.id));
      setEditText(message.content);
      view.update({ contextMenu: null, editingId: message.id });
    },
    [view],
  );
  const cancelEdit = useCallback(() => {
    setEditText("");
    view.update({ editingId: null });
  }, [view]);
  // A message deleted while it was edited takes its edit with it.
  const editingId = viewState.editingId;
  const editedListed = editingId === null || items.some((item) => item.id === editingId);
  useEffect(() => {
    // The next edit starts from its own message's text.
    if (!editedListed) view.update({ editingId: null });
  }, [editedListed, view]);

  const onSaveEdit = useCallback(() => {
    const id = view.get().editingId;
    if (id === null || editText.trim() === "") return;
    void saveEdit(id, editText, listed, rpc).then(() => {
      if (view.get().editingId === id) cancelEdit();
    });
  }, [view, editText, listed, rpc, cancelEdit]);

  const togglePin = useCallback(
    (id: string) =>
      void togglePinnedMessage(id, {
        rpc,
        isPinned: (messageId) =>
          (conversation.store.get().channels[channelId]?.pinnedMessages ?? []).some(
            (message) => message.id === messageId,
          ),
        setPinned: (pinned) => conversation.setPinnedMessages(channelId, pinned),
        pinRefused: showPinLimit,
      }),
    [rpc, conversation, channelId],
  );

  const setReactions = useCallback(
    (id: string, reactions: Reaction[]) =>
      list.editMessages((current) =>
        current.some((message) => message.id === id)
          ? current.map((message) => (message.id === id ? { ...message, reactions } : message))
          : current,
      ),
    [list],
  );

  const choose = useCallback(
    (item: RowItem, action: MenuAction) => {
      switch (action) {
        case "retry":
          return retryPendingSend(item);
        case "cancelUpload":
          return cancelPendingSend(item);
        case "reply":
          return view.update({ replyTarget: item, composerFocusRequest: view.get().composerFocusRequest + 1 });
        case "copy":
          // Inside the click: a clipboard write after an await is refused.
          return copyTextToClipboard(item.content);
        case "forward":
          return view.update({ forwardMessage: item });
        case "pin":
          return togglePin(item.id);
        case "star":
          return void toggleStar(item.id, starredStore, rpc);
        case "edit":
          return startEdit(item);
        case "delete":
          return view.update({
            contextMenu: null,
            deleteRequest: deleteRequestFor([item.id], (id) => (id === item.id ? item : listed(id)), currentUser.id),
          });
        case "report":
          return setReportTarget(item.id);
        case "block":
          return setBlockTarget(item.sender_id);
        case "select":
          return view.update({ selectionMode: true, selectedIds: new Set([item.id]) });
      }
    },
    [view, retryPendingSend, cancelPendingSend, togglePin, starredStore, rpc, startEdit, listed, currentUser.id],
  );

  const onContextMenu = useCallback(
    (event: MouseEvent, item: RowItem) => {
      if (view.get().selectionMode) return;
      event.preventDefault();
      setMenuOpenedAt(Date.now());
      view.update({ contextMenu: { msgId: item.id, x: event.clientX, y: event.clientY } });
    },
    [view],
  );

  const runDelete = useCallback(
    (mode: DeleteMode) => {
      const request = view.get().deleteRequest;
      if (request === null || deleting) return;
      setDeleting(true);
      void deleteMessages(mode, request, {
        rpc,
        userId: currentUser.id,
        listed,
        remove: async (id) => {
          list.editMessages((current) => current.filter((message) => message.id !== id));
          await deleteCachedMessage(id).catch((error: unknown) => {
            console.warn("[Delete] the cached copy could not be removed:", id, error);
          });
        },
      }).finally(() => {
        setDeleting(false);
        view.update({ deleteRequest: null, selectionMode: false, selectedIds: new Set() });
      });
    },
    [view, deleting, rpc, currentUser.id, listed, list, deleteCachedMessage],
  );

  const menuAt = viewState.contextMenu;
  const menuItem = menuAt === null ? undefined : items.find((item) => item.id === menuAt.msgId);
  const menu =
    menuAt === null || menuItem === undefined ? null : (
      <MessageContextMenu
        at={menuAt}
        items={messageMenuEntries(menuItem, {
          mine: menuItem.sender_id === currentUser.id,
          botChannel,
          canPin: listState?.canPin ?? false,
          pinned: pinnedIds.has(menuItem.id),
          starred: starredIds.has(menuItem.id),
          forwardable: canForward(menuItem, storageBase()),
          reportAvailable: ReportModal !== null,
          retryable: pendingSends.some(
            (send) => send.clientMsgId === menuItem.pending?.clientMsgId && send.status === "failed",
          ),
          now: menuOpenedAt,
        })}
        onChoose={(action) => choose(menuItem, action)}
        onClose={closeMenu}
      />
    );

  const layer = (
    <>
      {menu}
      {viewState.deleteRequest !== null && (
        <DeleteConfirmPopup
          request={viewState.deleteRequest}
          busy={deleting}
          onDelete={runDelete}
          onClose={() => view.update({ deleteRequest: null })}
        />
      )}
      {blockTarget !== null && (
        <ConfirmModal
          message={t("profile.blockConfirmMessage")}
          confirmLabel={t("profile.block")}
          danger
          onConfirm={() => void blockUser(blockTarget, rpc)}
          onClose={() => setBlockTarget(null)}
        />
      )}
      {reportTarget !== null && ReportModal !== null && (
        <ReportModal targetType="message" targetId={reportTarget} onClose={() => setReportTarget(null)} />
      )}
    </>
  );

  const editArea =
    viewState.editingId === null ? null : (
      <MessageEditArea
        key={viewState.editingId}
        text={editText}
        onChange={setEditText}
        width={editWidth}
        onSave={onSaveEdit}
        onCancel={cancelEdit}
      />
    );

  const pinnedMessages = listState?.pinnedMessages ?? [];
  const pinnedIndex = listState?.pinnedIndex ?? 0;
  const pinnedBar = (
    <PinnedBar
      pinned={pinnedMessages}
      pinnedIndex={pinnedIndex}
      canPin={listState?.canPin ?? false}
      onOpen={(message) => {
        jumpToMessage(message.id);
        if (pinnedMessages.length > 1) advancePinned(conversation, channelId);
      }}
      onUnpin={(message) => togglePin(message.id)}
    />
  );

  return {
    onContextMenu,
    applyReaction: useCallback(
      (item: RowItem, emoji: string) => void applyReaction(item.id, emoji, rpc, setReactions),
      [rpc, setReactions],
    ),
    starredIds,
    editArea,
    pinnedBar,
    layer,
  };
}

/** Moves the pinned bar on to the next pinned message, from the last back to the first. */
function advancePinned(conversation: Conversation, channelId: string): void {
  conversation.store.set((current) => {
    const state = current.channels[channelId];
    if (state === undefined || state.pinnedMessages.length === 0) return current;
    const pinnedIndex =
      (Math.min(state.pinnedIndex, state.pinnedMessages.length - 1) + 1) % state.pinnedMessages.length;
    return { channels: { ...current.channels, [channelId]: { ...state, pinnedIndex } } };
  });
}
