// One record per open channel, and the steps that fill it from the local
// cache and the server and keep it true. Every change goes through an update
// of the current record, so answers never overwrite what arrived meanwhile;
// an answer for a channel that was closed or reopened since is dropped.
import type { ConnectionStatus } from "../server/realtimeClient";
import type { Channel, Message } from "../server/records";
import { RpcError, type PushFrame } from "../server/rpcCatalogue";
import { createStore, type Store } from "../widgets/createStore";
import { syncDeletedMessages, type CursorStorage } from "./deletionSync";
import type { ListCache, ListRpc } from "./listServer";
import {
  addArrived,
  addUnlisted,
  applyOlderPage,
  cachedIdsToPrune,
  closesGap,
  droppedAsDeleted,
  everyListed,
  leavesGap,
  MESSAGE_PAGE_SIZE,
  mergeFirstPage,
  mergeResync,
  mergeWithPending,
  newestReal,
  oldestReal,
  pageAdvances,
  sortMessages,
  type ListMessage,
} from "./messageList";
import {
  applyListPush,
  initialListState,
  pushChannelId,
  readMessages,
  readTypingPush,
  withPinned,
  withTyping,
  type ListState,
} from "./messageListState";

export const TYPING_EXPIRY_MS = 5_000;
/** `after` pages a resync asks for to close a gap before it reloads the newest page instead. */
export const RESYNC_MAX_GAP_PAGES = 10;

export interface ConversationState {
  channels: Readonly<Record<string, ListState>>;
}

export interface ConversationDeps {
  rpc: ListRpc;
  cache: ListCache;
  /** Where the deletion cursors live (localStorage in the page). */
  storage: CursorStorage;
  userId: string;
}

export interface Conversation {
  store: Store<ConversationState>;
  /** Resets the channel's record and starts its first load and its pinned list. */
  openChannel: (channel: Channel) => Promise<void>;
  /** Drops the record and its typing timers. */
  closeChannel: (channelId: string) => void;
  loadInitialMessages: (channelId: string) => Promise<void>;
  loadOlder: (channelId: string) => Promise<void>;
  loadNewer: (channelId: string) => Promise<void>;
  reloadLatest: (channelId: string) => Promise<void>;
  /** The window around a message that is not loaded. */
  loadJumpWindow: (channelId: string, messageId: string) => Promise<void>;
  resyncAfterReconnect: (channelId: string) => Promise<void>;
  handleChatPush: (channelId: string, frame: PushFrame) => void;
  setPinnedMessages: (channelId: string, pinned: Message[]) => void;
  /** A message of the user's, sent from anywhere (the sent listeners). */
  addSentMessage: (channelId: string, message: Message) => void;
  /** Calls `onReconnect` on each change from another status to "connected"; the first report never does. */
  watchReconnect: (
    subscribe: (listener: (status: ConnectionStatus) => void) => () => void,
    onReconnect: () => void,
  ) => () => void;
}

function ignore(promise: Promise<unknown>): void {
  promise.catch(() => {});
}

export function createConversation(deps: ConversationDeps): Conversation {
  const store = createStore<ConversationState>({ channels: {} });
  const typingTimers = new Map<string, Map<string, ReturnType<typeof setTimeout>>>();
  // Each open of a channel gets its own record object as its token: an
  // answer applies only while the record it started from is still current.
  const opened = new Map<string, object>();
  const pageGeneration = new Map<string, number>();

  const read = (channelId: string): ListState | undefined => store.get().channels[channelId];
  const tokenOf = (channelId: string) => opened.get(channelId);

  function change(channelId: string, token: object | undefined, next: (state: ListState) => ListState): void {
    if (token === undefined || opened.get(channelId) !== token) return;
    store.set((current) => {
      const state = current.channels[channelId];
      if (state === undefined) return current;
      const updated = next(state);
      return updated === state ? current : { channels: { ...current.channels, [channelId]: updated } };
    });
  }

  function nextGeneration(channelId: string): number {
    const generation = (pageGeneration.get(channelId) ?? 0) + 1;
    pageGeneration.set(channelId, generation);
    return generation;
  }

  async function newestPage(channelId: string): Promise<ListMessage[]> {
    const answer = await deps.rpc("getMessages", { channel_id: channelId, limit: MESSAGE_PAGE_SIZE });
    return readMessages(answer.messages).reverse();
  }

  function markAsRead(channelId: string): void {
    ignore(deps.rpc("markAsRead", { channel_id: channelId }));
  }

  function saveToCache(messages: readonly Message[]): void {
    if (messages.length > 0) ignore(deps.cache.saveCachedMessages(messages));
  }

  async function deleteFromCache(ids: readonly string[]): Promise<void> {
    for (const id of ids) await deps.cache.deleteCachedMessage(id).catch(() => {});
  }

  function clearTyping(channelId: string, userId?: string): void {
    const timers = typingTimers.get(channelId);
    if (timers === undefined) return;
    for (const [typist, timer] of timers)
      if (userId === undefined || typist === userId) {
        clearTimeout(timer);
        timers.delete(typist);
      }
  }

  /** The deletions made elsewhere, out of the list and the cache. */
  function syncDeletions(channelId: string, token: object | undefined): Promise<void> {
    return syncDeletedMessages(deps, channelId, async (ids) => {
      const gone = new Set(ids);
      change(channelId, token, (state) =>
        state.messages.some((item) => gone.has(item.id))
          ? { ...state, messages: state.messages.filter((item) => !gone.has(item.id)) }
          : state,
      );
      await deleteFromCache(ids);
    });
  }

  /**
   * Replaces the list by `merge` of the current one, and deletes from the
   * cache what it dropped as no longer on the server, so that a later start
   * from the cache does not paint it again.
   */
  async function mergeDropping(
    channelId: string,
    token: object | undefined,
    fetched: readonly ListMessage[],
    merge: (state: ListState) => ListState,
  ): Promise<void> {
    let dropped: string[] = [];
    change(channelId, token, (state) => {
      const next = merge(state);
      if (next !== state) dropped = droppedAsDeleted(state.messages, next.messages, fetched);
      return next;
    });
    await deleteFromCache(dropped);
  }

  async function loadInitialMessages(channelId: string): Promise<void> {
    const token = tokenOf(channelId);
    if (token === undefined) return;
    const generation = nextGeneration(channelId);
    const current = () => opened.get(channelId) === token && pageGeneration.get(channelId) === generation;
    change(channelId, token, (state) => ({ ...state, loading: true, loadGeneration: generation }));
    const cachePage = readMessages(await deps.cache.loadCachedMessages(channelId, MESSAGE_PAGE_SIZE).catch(() => []));
    if (cachePage.length > 0 && current())
      change(channelId, token, (state) => ({
        ...state,
        messages: mergeWithPending(state.messages, cachePage),
        hasMore: cachePage.length >= MESSAGE_PAGE_SIZE,
      }));
    await syncDeletions(channelId, token);
    try {
      const listedAtRequest = new Set((read(channelId)?.messages ?? []).map((item) => item.id));
      const page = await newestPage(channelId);
      if (current()) {
        change(channelId, token, (state) => ({
          ...state,
          messages: mergeFirstPage(state.messages, page, listedAtRequest),
          hasMore: page.length >= MESSAGE_PAGE_SIZE,
        }));
        saveToCache(page);
        await deleteFromCache(cachedIdsToPrune(cachePage, page));
        markAsRead(channelId);
      }
    } catch (error) {
      console.error("[MSG] Failed to load messages:", error);
    } finally {
      change(channelId, token, (state) => ({ ...state, loading: false, initialLoaded: true }));
    }
  }

  async function loadOlder(channelId: string): Promise<void> {
    const token = tokenOf(channelId);
    const state = read(channelId);
    if (token === undefined || state === undefined) return;
    if (state.loadingOlder || !state.hasMore || state.messages.length === 0) return;
    const cursor = oldestReal(state.messages);
    if (cursor === undefined || cursor.id === state.olderCursor) return;
    change(channelId, token, (now) => ({ ...now, olderCursor: cursor.id, loadingOlder: true }));
    let advanced = true;
    try {
      const answer = await deps.rpc("getMessages", {
        channel_id: channelId,
        before: cursor.id,
        limit: MESSAGE_PAGE_SIZE,
      });
      const page = readMessages(answer.messages).reverse();
      change(channelId, token, (now) => {
        let next: ListState = page.length < MESSAGE_PAGE_SIZE ? { ...now, hasMore: false } : now;
        if (page.length > 0) {
          advanced = pageAdvances(now.messages, page);
          const stuckCount = advanced ? 0 : now.stuckCount + 1;
          next = { ...next, stuckCount, ...(stuckCount >= 2 ? { hasMore: false } : {}) };
        }
        const outcome = applyOlderPage(next.messages, page, cursor);
        if (outcome.kind === "ignored") return { ...next, hasMore: false };
        if (outcome.kind === "prepended") return { ...next, messages: outcome.messages };
        return next;
      });
      saveToCache(page);
    } catch (error) {
      console.error("[loadOlder] failed:", error);
    } finally {
      change(channelId, token, (now) => ({
        ...now,
        loadingOlder: false,
        olderCursor: advanced ? null : now.olderCursor,
      }));
    }
  }

  async function loadNewer(channelId: string): Promise<void> {
    const token = tokenOf(channelId);
    const state = read(channelId);
    if (token === undefined || state === undefined) return;
    if (state.loadingNewer || !state.hasNewer || state.messages.length === 0) return;
    const cursor = newestReal(state.messages);
    if (cursor === undefined) return;
    change(channelId, token, (now) => ({ ...now, loadingNewer: true }));
    try {
      const answer = await deps.rpc("getMessages", {
        channel_id: channelId,
        after: cursor.id,
        limit: MESSAGE_PAGE_SIZE,
      });
      const page = readMessages(answer.messages);
      change(channelId, token, (now) => {
        if (page.length > 0 && everyListed(now.messages, page)) return { ...now, hasNewer: false, detached: false };
        const next = { ...now, messages: addUnlisted(now.messages, page) };
        return page.length < MESSAGE_PAGE_SIZE ? { ...next, hasNewer: false, detached: false } : next;
      });
    } catch (error) {
      console.error("[PAGE] newer page failed:", error);
    } finally {
      change(channelId, token, (now) => ({ ...now, loadingNewer: false }));
    }
  }

  function latestState(state: ListState, page: ListMessage[]): ListState {
    return {
      ...state,
      messages: mergeWithPending(state.messages, page),
      hasMore: page.length >= MESSAGE_PAGE_SIZE,
      hasNewer: false,
      detached: false,
    };
  }

  function applyLatest(channelId: string, token: object | undefined, page: ListMessage[]): void {
    change(channelId, token, (state) => latestState(state, page));
  }

  async function reloadLatest(channelId: string): Promise<void> {
    const token = tokenOf(channelId);
    try {
      applyLatest(channelId, token, await newestPage(channelId));
    } catch (error) {
      console.error("[PAGE] reload of the newest page failed:", error);
    }
  }

  async function loadJumpWindow(channelId: string, messageId: string): Promise<void> {
    const token = tokenOf(channelId);
    try {
      const answer = await deps.rpc("getMessages", {
        channel_id: channelId,
        around: messageId,
        limit: MESSAGE_PAGE_SIZE,
      });
      const page = sortMessages(readMessages(answer.messages));
      const generation = nextGeneration(channelId);
      change(channelId, token, (state) => ({
        ...state,
        messages: page,
        loadGeneration: generation,
        hasMore: true,
        hasNewer: true,
        detached: true,
      }));
    } catch (error) {
      console.error("[JUMP] window failed:", error);
    }
  }

  /**
   * `after` pages from the newest listed message until they meet `page`;
   * "refused" when the server refuses the first cursor (most likely a
   * message deleted while the link was down), null when ten pages do not
   * meet it or a later cursor is refused.
   */
  async function fillGap(
    channelId: string,
    from: ListMessage,
    page: ListMessage[],
  ): Promise<ListMessage[] | "refused" | null> {
    const filled: ListMessage[] = [];
    let cursor = from;
    for (let request = 0; request < RESYNC_MAX_GAP_PAGES; request += 1) {
      let answer: { messages?: unknown };
      try {
        answer = await deps.rpc("getMessages", { channel_id: channelId, after: cursor.id, limit: MESSAGE_PAGE_SIZE });
      } catch (error) {
        if (error instanceof RpcError) return request === 0 ? "refused" : null;
        throw error;
      }
      const after = sortMessages(readMessages(answer.messages));
      filled.push(...after);
      const last = newestReal(after);
      if (closesGap(after, page) || last === undefined) return filled;
      cursor = last;
    }
    return null;
  }

  async function resyncAfterReconnect(channelId: string): Promise<void> {
    const token = tokenOf(channelId);
    const before = read(channelId);
    if (token === undefined || before === undefined || before.hasNewer) return;
    try {
      const page = await newestPage(channelId);
      const state = read(channelId);
      if (page.length === 0 || state === undefined || state.messages.length === 0) return;
      const from = newestReal(state.messages);
      if (from !== undefined && leavesGap(state.messages, page)) {
        let filled = await fillGap(channelId, from, page);
        if (filled === "refused") {
          // The newest listed message is most likely deleted meanwhile: the
          // server's tombstones say for sure, and the gap is filled from the
          // newest message that is left.
          await syncDeletions(channelId, token);
          const left = newestReal(read(channelId)?.messages ?? []);
          filled = left === undefined || left.id === from.id ? null : await fillGap(channelId, left, page);
        }
        if (filled === null || filled === "refused") {
          await mergeDropping(channelId, token, page, (now) => latestState(now, page));
          saveToCache(page);
          return;
        }
        const fetched = addUnlisted(filled, page);
        await mergeDropping(channelId, token, fetched, (now) =>
          now.hasNewer || now.messages.length === 0 ? now : { ...now, messages: mergeResync(now.messages, fetched) },
        );
        saveToCache(fetched);
        return;
      }
      await mergeDropping(channelId, token, page, (now) =>
        now.hasNewer || now.messages.length === 0 ? now : { ...now, messages: mergeResync(now.messages, page) },
      );
      saveToCache(page);
    } catch (error) {
      console.error("[MSG] resync after reconnect failed", error);
    }
  }

  function setPinnedMessages(channelId: string, pinned: Message[]): void {
    change(channelId, tokenOf(channelId), (state) => withPinned(state, pinned));
  }

  function handleTyping(channelId: string, frame: PushFrame<"typing">): void {
    const typing = readTypingPush(frame, deps.userId);
    if (typing === null) return;
    const token = tokenOf(channelId);
    clearTyping(channelId, typing.userId);
    change(channelId, token, (state) => withTyping(state, typing.userId, typing.nickname));
    if (typing.nickname === null || token === undefined) return;
    const timers = typingTimers.get(channelId) ?? new Map<string, ReturnType<typeof setTimeout>>();
    typingTimers.set(channelId, timers);
    timers.set(
      typing.userId,
      setTimeout(() => {
        timers.delete(typing.userId);
        change(channelId, token, (state) => withTyping(state, typing.userId, null));
      }, TYPING_EXPIRY_MS),
    );
  }

  function handleChatPush(channelId: string, frame: PushFrame): void {
    const target = pushChannelId(frame);
    if (frame.type === "message.deleted") {
      const id = typeof frame.payload.message_id === "string" ? frame.payload.message_id : "";
      if (id !== "") ignore(deps.cache.deleteCachedMessage(id));
    }
    if (target !== channelId) return;
    if (frame.type === "typing") return handleTyping(channelId, frame);
    change(channelId, tokenOf(channelId), (state) => applyListPush(state, frame, deps.userId));
    if (frame.type === "message.new") {
      const message = readMessages([frame.payload.message])[0];
      if (message === undefined) return;
      saveToCache([message]);
      markAsRead(channelId);
    }
  }

  function addSentMessage(channelId: string, message: Message): void {
    change(channelId, tokenOf(channelId), (state) => {
      const messages = addArrived(state.messages, message, state.hasNewer);
      return messages === state.messages ? state : { ...state, messages };
    });
  }

  async function openChannel(channel: Channel): Promise<void> {
    clearTyping(channel.id);
    const state = initialListState(channel, deps.userId);
    const token = {};
    opened.set(channel.id, token);
    store.set((current) => ({ channels: { ...current.channels, [channel.id]: state } }));
    const pinned = deps
      .rpc("getPinnedMessages", { channel_id: channel.id })
      .then((answer) =>
        change(channel.id, token, (now) => ({
          ...withPinned(now, readMessages(answer.pinned)),
          canPin: answer.can_pin !== false,
        })),
      )
      .catch((error: unknown) => console.error("[Pin] pinned list failed:", error));
    await Promise.all([loadInitialMessages(channel.id), pinned]);
  }

  function closeChannel(channelId: string): void {
    clearTyping(channelId);
    typingTimers.delete(channelId);
    opened.delete(channelId);
    store.set((current) => {
      if (!(channelId in current.channels)) return current;
      const channels = { ...current.channels };
      delete channels[channelId];
      return { channels };
    });
  }

  function watchReconnect(
    subscribe: (listener: (status: ConnectionStatus) => void) => () => void,
    onReconnect: () => void,
  ): () => void {
    let wasConnected: boolean | undefined;
    return subscribe((status) => {
      const connected = status === "connected";
      if (connected && wasConnected === false) onReconnect();
      wasConnected = connected;
    });
  }

  return {
    store,
    openChannel,
    closeChannel,
    loadInitialMessages,
    loadOlder,
    loadNewer,
    reloadLatest,
    loadJumpWindow,
    resyncAfterReconnect,
    handleChatPush,
    setPinnedMessages,
    addSentMessage,
    watchReconnect,
  };
}
