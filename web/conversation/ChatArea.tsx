// The open conversation: the header, the message list of the channel (from
// the cache at once, then the server), the composer and the attachments
// flow. One instance follows the selected channel; a switch resets the list
// and its scrolling. The list's rules live in the conversation store and
// the scroll rules; this component wires them to the page's services.
import clsx from "clsx";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";

import { useApp } from "../app";
import { FileInfoDialog, type FileInfoTarget } from "../media";
import { i18n } from "../appearance/i18n";
import { playSentSound } from "../appearance/soundEffects";
import type { Channel, Message, Sticker, User } from "../server/records";
import type { RpcParams, TypingFrame } from "../server/rpcCatalogue";
import { useStore, useStoreValue } from "../widgets/createStore";
import { conversationFor, displayList, isFileCard, openMessageList, ViewLink } from "./chatRuntime";
import { ChatHeader, memberProfile } from "./ChatHeader";
import { ChatMessages } from "./ChatMessages";
import { ChannelSearchBar, useChannelSearchShortcut } from "./ChannelSearchBar";
import { createChatViewStore, initialChatViewState, type ChatViewStore } from "./chatViewStore";
import { Composer, takeReplyTarget } from "./Composer";
import type { Conversation } from "./conversationStore";
import { ListScroller } from "./listScroll";
import type { RowCallbacks } from "./MessageRow";
import type { RowContext, RowItem } from "./messageRows";
import { pendingSendStore } from "./pendingSends";
import {
  cancelPendingSend,
  confirmCancelUpload,
  readSourceFromPath,
  retryPendingSend,
  retryPendingText,
  type RetryAlert,
} from "./pendingSendsActions";
import { createFileSendDeps, retrySendFilesWith, showAlert } from "./fileSendDeps";
import { createSendBusyStore, retryTextMessage, type ListedMessage, type TextSendContext } from "./textSend";
import { TYPING_ACTIVE_EXTRA_PX } from "./typing";
import { TypingPill } from "./TypingPill";
import { runningUploads } from "./uploadPipeline";
import { SelectionBar } from "./SelectionBar";
import { useEscapeOrder } from "./useEscapeOrder";
import { useChatAttachments } from "./useChatAttachments";
import { useFullTextForwardRequests } from "./useFullTextForward";
import { useComposerMedia } from "./useComposerMedia";
import { useSchedule } from "./useSchedule";
import { useMessageActions } from "./useMessageActions";
import { createChannelGallery } from "./channelGallery";
import { ForwardDialog } from "./ForwardDialog";
import { openFullTextWindow } from "./fullTextWindow";
import { ContentEditors, createContentRowCallbacks, sendSticker, type ContentActionsDeps } from "../content";
import "./ChatArea.css";

export type CallKind = "audio" | "video";

export interface CallPeer {
  id: string;
  nickname: string;
  avatar_url: string | null;
}

export interface ChatAreaProps {
  channel: Channel;
  currentUser: User;
  currentTenantId: string;
  /** Narrow layout: a back button in the header, the whole window for the view. */
  isNarrow: boolean;
  onBack: () => void;
  onLeaveChannel: (channelId: string) => void;
  onStartCall?: (userId: string, kind: CallKind, peer: CallPeer) => void;
  onJoinMeeting: (meetingId: string) => void;
  onCreateWorkspace: () => void;
  /** Message id to open the conversation at. */
  jumpToMessageId: string | null;
  onJumpConsumed: () => void;
  /** The view's shared record when the host keeps it; the view makes its own otherwise. */
  view?: ChatViewStore;
}

/** The retry's alerts, in the native message dialog. */
function showRetryAlert(alert: RetryAlert): void {
  showAlert(alert.key === "chatArea.retrySourceMissing" ? i18n.t(alert.key, { name: alert.name }) : i18n.t(alert.key));
}

function isBotChannel(channel: Channel): boolean {
  return channel.settings.bot === true;
}

export function ChatArea({
  channel,
  currentUser,
  currentTenantId,
  isNarrow,
  onBack,
  onLeaveChannel,
  onStartCall,
  onJoinMeeting,
  jumpToMessageId,
  onJumpConsumed,
  view: hostView,
}: ChatAreaProps) {
  const app = useApp();
  const realtime = app.services.realtime;
  const conversation = conversationFor(app, currentUser.id);
  const channelId = channel.id;
  const bot = isBotChannel(channel);

  // The open channel and list as the long-lived callbacks read them at each call.
  const [link] = useState(() => new ViewLink());
  const [busy] = useState(createSendBusyStore);
  const [view] = useState(() => hostView ?? createChatViewStore());
  const [scroller] = useState(() => {
    // The conversation of the signed-in user at the time of the call.
    const open = () => link.conversation?.store.get().channels[link.channelId ?? ""];
    const run = (step: (conversation: Conversation, channelId: string) => Promise<void>) =>
      link.conversation === null || link.channelId === null
        ? Promise.resolve()
        : step(link.conversation, link.channelId);
    return new ListScroller({
      flags: () => {
        const state = open();
        return {
          hasMore: state?.hasMore ?? false,
          hasNewer: state?.hasNewer ?? false,
          loading: state?.loading ?? true,
          loadingOlder: state?.loadingOlder ?? false,
          loadingNewer: state?.loadingNewer ?? false,
          detached: state?.detached ?? false,
        };
      },
      loadOlder: () => run((c, id) => c.loadOlder(id)),
      loadNewer: () => run((c, id) => c.loadNewer(id)),
      reloadLatest: () => run((c, id) => c.reloadLatest(id)),
      loadJumpWindow: (messageId) => run((c, id) => c.loadJumpWindow(id, messageId)),
      indexOf: (messageId) => link.indexOf(messageId),
    });
  });

  // The channel switch: state back to a fresh list, then the first load, the
  // pushes of this channel and the resync after a reconnect.
  useLayoutEffect(() => {
    link.update({ channelId, conversation });
    scroller.reset();
    view.set(initialChatViewState());
    void conversation.openChannel(channel);
    const stopPushes = realtime.onPush((frame) => conversation.handleChatPush(channelId, frame));
    const stopStatus = conversation.watchReconnect(
      (listener) => realtime.onStatusChange(listener),
      () => void conversation.resyncAfterReconnect(channelId),
    );
    return () => {
      stopPushes();
      stopStatus();
      conversation.closeChannel(channelId);
      if (link.channelId === channelId) link.update({ channelId: null });
    };
    // Only a change of the channel's id is a switch; a renamed channel stays open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [channelId, conversation, realtime, scroller, link, view]);

  // Messages of the user's sent from elsewhere (another view, the attachments flow).
  useEffect(
    () =>
      app.seams.onMessageSent((sentChannelId, message) => {
        if (sentChannelId === link.channelId) conversation.addSentMessage(sentChannelId, message);
      }),
    [app, conversation, link],
  );

  // Forwarding and the gallery: "Forward" of the full-text window opens this
  // view's forward dialog; the gallery remembers the window this view opened last.
  const forwardMessage = useStoreValue(view, (record) => record.forwardMessage);
  const [gallery] = useState(() => createChannelGallery(realtime));
  useFullTextForwardRequests(view);

  const listState = useStoreValue(conversation.store, (record) => record.channels[channelId]);
  const pendingState = useStore(pendingSendStore.state);
  const pendingSends = useMemo(
    () => pendingSendStore.pendingSendsForChannel(channelId),
    // Re-read on every change of the store.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [pendingState, channelId],
  );
  const messages = listState?.messages;
  const items = useMemo(
    () => displayList(messages ?? [], pendingSends, currentUser),
    [messages, pendingSends, currentUser],
  );
  const positions = useMemo(() => {
    // Built once per list change and only when a jump asks.
    let index: Map<string, number> | null = null;
    return (messageId: string) => {
      index ??= new Map(items.map((item, at) => [item.id, at]));
      return index.get(messageId) ?? -1;
    };
  }, [items]);
  useLayoutEffect(() => link.update({ indexOf: positions, pending: pendingSends }), [link, positions, pendingSends]);
  // A send whose message the list shows stored is done, whether or not its answer ever came.
  useEffect(() => pendingSendStore.settleListed(messages ?? []), [messages, pendingSends]);

  const list = useMemo(() => openMessageList(conversation, () => link.channelId), [conversation, link]);
  const textSend = useMemo<TextSendContext>(
    () => ({
      realtime,
      user: currentUser,
      list,
      pending: pendingSendStore,
      saveMessage: (message) => app.services.cache.saveCachedMessages([message]),
      emitMessageSent: (sentChannelId, message) => pendingSendStore.emitMessageSent(sentChannelId, message),
      playSentSound: () => void playSentSound(),
      scrollToEnd: scroller.scrollToEndSoon,
    }),
    [realtime, currentUser, list, app, scroller],
  );

  // Polls, checklists and stickers: their calls on the open conversation.
  const contentDeps = useMemo<ContentActionsDeps>(
    () => ({
      channel,
      currentUser,
      rpc: (method, params) => realtime.rpc(method, params),
      list,
      // Listed at once by the list's own rule (not into a window detached from the newest), then announced.
      announceSent: (message) => {
        conversation.addSentMessage(message.channel_id, message);
        pendingSendStore.emitMessageSent(message.channel_id, message);
      },
      scrollToEnd: scroller.scrollToEndSoon,
      playSentSound: () => void playSentSound(),
    }),
    [channel, currentUser, realtime, list, scroller, conversation],
  );
  const contentRowCallbacks = useMemo(() => createContentRowCallbacks(view, contentDeps), [view, contentDeps]);
  const onSendSticker = useCallback(
    (sticker: Sticker, replyTo: Message | null) => void sendSticker(contentDeps, sticker, replyTo),
    [contentDeps],
  );
  const listedMessage = useCallback(
    (id: string) => link.conversation?.store.get().channels[link.channelId ?? ""]?.messages.find((m) => m.id === id),
    [link],
  );

  const attachments = useChatAttachments({
    channel,
    currentUser,
    busy,
    textSend,
    scrollToEnd: scroller.scrollToEndSoon,
    enabled: !bot,
    // Composer: files sent answer the reply target, which the send clears.
    takeReplyTarget: () => takeReplyTarget(view),
  });

  // Scheduled sending: the schedule dialog (from the composer) and the scheduled list (from the header).
  const schedule = useSchedule({ channelId, realtime });
  // Voice clips and the camera: the composer's microphone button, recording bar and camera dialog.
  const media = useComposerMedia({ channelId, textSend, busy, view });

  // The file information dialog of a file row, for the channel it was opened in.
  const [fileInfo, setFileInfo] = useState<(FileInfoTarget & { channelId: string }) | null>(null);
  // Another channel closes it for good: coming back does not bring it up again.
  if (fileInfo !== null && fileInfo.channelId !== channelId) setFileInfo(null);

  const callbacks = useMemo<RowCallbacks>(
    () => ({
      jumpToMessage: (messageId) => void scroller.jumpToMessage(messageId),
      applyReaction: () => {},
      setReactionPickerFor: (messageId) => view.update({ reactionPickerFor: messageId }),
      onJoinMeeting,
      content: contentRowCallbacks,
      members: channel.members,
      openProfile: (user) =>
        view.update({ profile: memberProfile({ type: channel.type, members: channel.members }, currentUser.id, user) }),
      openFullTextWindow: (content, message, title) => void openFullTextWindow(content, message, title),
      openGallery: (attachmentId) => {
        const openId = link.channelId;
        if (openId === null || view.get().selectionMode) return;
        const loaded = link.conversation?.store.get().channels[openId]?.messages ?? [];
        void gallery.open(openId, attachmentId, loaded);
      },
      openFileInfo: (attachment, message) => {
        const openId = link.channelId;
        if (openId === null) return;
        setFileInfo({
          channelId: openId,
          attachment,
          senderName: message.sender?.nickname ?? "",
          createdAt: message.created_at,
        });
      },
      retryPendingSend: (item: RowItem) => {
        const card = isFileCard(item, link.pending);
        if (card === null) {
          void retryTextMessage(textSend, item as ListedMessage);
          return;
        }
        if (card.type === "text") {
          void retryPendingText(card, pendingSendStore, textSend);
          return;
        }
        void retryPendingSend(card, {
          store: pendingSendStore,
          readSource: readSourceFromPath,
          sendFiles: retrySendFilesWith((sendChannelId) =>
            createFileSendDeps({ channelId: sendChannelId, textSend, busy }),
          ),
          alert: showRetryAlert,
        });
      },
      cancelPendingSend: (item: RowItem) => {
        const clientMsgId = item.pending?.clientMsgId;
        if (clientMsgId === undefined) return;
        void cancelPendingSend(clientMsgId, {
          store: pendingSendStore,
          list,
          runningUpload: (id) => {
            const running = runningUploads.get(id);
            if (running === undefined) return null;
            return {
              pause: () => running.gate.pause(),
              resume: () => running.gate.resume(),
              abort: () => running.controller.abort(),
            };
          },
          confirm: confirmCancelUpload,
        });
      },
    }),
    [
      scroller,
      textSend,
      list,
      link,
      busy,
      view,
      gallery,
      onJoinMeeting,
      contentRowCallbacks,
      channel.type,
      channel.members,
      currentUser.id,
    ],
  );

  // Message actions: the context menu, in-place edit, deletion, stars, pins and reactions.
  const actions = useMessageActions({
    view,
    channel,
    currentUser,
    conversation,
    list,
    items,
    pendingSends,
    rpc: (method, params) => realtime.rpc(method, params),
    deleteCachedMessage: (id) => app.services.cache.deleteCachedMessage(id),
    jumpToMessage: callbacks.jumpToMessage,
    retryPendingSend: callbacks.retryPendingSend,
    cancelPendingSend: callbacks.cancelPendingSend,
  });
  const rowCallbacks = useMemo<RowCallbacks>(
    () => ({ ...callbacks, applyReaction: actions.applyReaction, onContextMenu: actions.onContextMenu }),
    [callbacks, actions.applyReaction, actions.onContextMenu],
  );

  const readMarks = listState?.readMarks;
  const pinnedMessages = listState?.pinnedMessages;
  const context = useMemo<RowContext>(
    () => ({
      userId: currentUser.id,
      otherMemberCount: channel.members.filter((member) => member.user_id !== currentUser.id).length,
      readMarks: new Map(Object.entries(readMarks ?? {})),
      pinnedIds: new Set((pinnedMessages ?? []).map((message) => message.id)),
      starredIds: actions.starredIds,
    }),
    [currentUser.id, channel.members, readMarks, pinnedMessages, actions.starredIds],
  );

  // Opening at a message: once the first load is done and nothing loads.
  const initialLoaded = listState?.initialLoaded ?? false;
  const loading = listState?.loading ?? true;
  const jumpingTo = useRef<string | null>(null);
  useLayoutEffect(() => link.update({ onJumpConsumed }), [link, onJumpConsumed]);
  useEffect(() => {
    if (jumpToMessageId === null || !initialLoaded || loading || jumpingTo.current === jumpToMessageId) return;
    jumpingTo.current = jumpToMessageId;
    void scroller.jumpToMessage(jumpToMessageId).finally(() => {
      jumpingTo.current = null;
      link.onJumpConsumed();
    });
  }, [jumpToMessageId, initialLoaded, loading, scroller, link]);

  const [inputHeight, setInputHeight] = useState<number | null>(null);
  const onHeightChange = useCallback((height: number) => setInputHeight(height), []);
  const style = useMemo(
    () => (inputHeight === null ? undefined : ({ "--input-area-h": `${inputHeight}px` } as CSSProperties)),
    [inputHeight],
  );

  // Selection mode, the search bar and the view's Escape order.
  useEscapeOrder(view);
  useChannelSearchShortcut(view);
  const searchOpen = useStoreValue(view, (record) => record.searchOpen);
  const selectionMode = useStoreValue(view, (record) => record.selectionMode);
  const searchMessages = useCallback(
    (params: RpcParams<"searchMessages">) => realtime.rpc("searchMessages", params),
    [realtime],
  );

  // Composer: typing frames go out on the socket (dropped while disconnected).
  const sendTypingFrame = useCallback((frame: TypingFrame) => realtime.send(frame), [realtime]);

  const typingActive = listState !== undefined && Object.keys(listState.typingUsers).length > 0;

  return (
    <div className={clsx("chat-area", isNarrow && "chat-area-full")} style={style} data-drop-zone="chat">
      {/* header: the bar, its menu and panel, the non-contact banner; a new one per channel. */}
      <ChatHeader
        key={`header-${channelId}`}
        channel={channel}
        currentUser={currentUser}
        currentTenantId={currentTenantId}
        view={view}
        isNarrow={isNarrow}
        bot={bot}
        onBack={onBack}
        onLeaveChannel={onLeaveChannel}
        onStartCall={onStartCall}
        onOpenScheduledList={schedule.openScheduledList}
      />
      {searchOpen && (
        <ChannelSearchBar
          key={`search-${channelId}`}
          view={view}
          channelId={channelId}
          searchMessages={searchMessages}
          onOpenResult={callbacks.jumpToMessage}
        />
      )}
      {actions.pinnedBar}
      <div className="chat-body">
        {listState !== undefined && (
          <ChatMessages
            state={listState}
            items={items}
            context={context}
            channelType={channel.type}
            botChannel={bot}
            callbacks={rowCallbacks}
            scroller={scroller}
            typingActive={typingActive}
            endSpace={(inputHeight ?? 0) + (typingActive ? TYPING_ACTIVE_EXTRA_PX : 0)}
            view={view}
            editArea={actions.editArea}
          />
        )}
        {/* Composer: who else is typing, above the composer. */}
        {listState !== undefined && <TypingPill typingUsers={listState.typingUsers} />}
      </div>
      {/* A new one per channel: a text typed for one conversation never goes to another. */}
      <Composer
        key={channelId}
        channel={channel}
        currentUser={currentUser}
        busy={busy}
        textSend={textSend}
        view={view}
        media={media}
        sendTypingFrame={sendTypingFrame}
        onPick={attachments.pick}
        onScheduleSend={schedule.openScheduleDialog}
        onSendSticker={onSendSticker}
        onHeightChange={onHeightChange}
      />
      {selectionMode && <SelectionBar view={view} items={items} userId={currentUser.id} />}
      {attachments.layer}
      {schedule.layer}
      {actions.layer}
      <ContentEditors view={view} deps={contentDeps} listed={listedMessage} />
      {fileInfo !== null && fileInfo.channelId === channelId && (
        <FileInfoDialog target={fileInfo} onClose={() => setFileInfo(null)} />
      )}
      {/* The forward dialog, for the message the menu or the full-text window chose. */}
      {forwardMessage !== null && (
        <ForwardDialog
          message={forwardMessage}
          currentChannelId={channelId}
          currentUserId={currentUser.id}
          onClose={() => view.update({ forwardMessage: null })}
        />
      )}
    </div>
  );
}
