// One open room or DM on screen, without React: its first load, the pages,
// the pushes for it, the resync when the window comes back, the sends and
// every room operation. The hook creates one per opened room and shows its
// state; results that arrive once it is stopped are dropped.
import {
  normalizeOpenChatMember,
  normalizeOpenChatMessage,
  type OpenChatDM,
  type OpenChatMember,
  type OpenChatMessage,
} from "../server/featureRecords";
import { isObject, readIdList, readList } from "../server/jsonRead";
import { normalizeReaction } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { createStore } from "../widgets/createStore";
import { createPeerTyping, createTypingSignal } from "./dmTyping";
import { OPEN_CHAT_ERROR_REASONS } from "./reasons";
import {
  applyNewestPage,
  applyOlderPage,
  markIfBlocked,
  markSenderBlocked,
  mergeMessage,
  oldestStoredId,
  readMessagePage,
  removeMessage,
  resyncWithNewest,
  settlePhotoSend,
  storedCount,
  updateMessage,
  type OpenChatMessagePage,
} from "./roomMessages";
import { applyRoomPush, type RoomPushEffect } from "./roomPushes";
import {
  photosBody,
  pollBody,
  sendFailureKey,
  sendParams,
  stickerBody,
  textBody,
  type OpenChatSendBody,
} from "./roomSending";
import { initialRoomState, withClosed, type OpenChatRoomOperations, type OpenChatRoomState } from "./roomState";
import { photoPlaceholder, preparePhotos, uploadPhotos, PLACEHOLDER_ID_PREFIX, type PhotoTools } from "./sendPhotos";
import type { OpenChatStore } from "./store";
import type { OpenChatPhotoType, OpenChatReportTarget, OpenChatState } from "./types";
import type { OpenChatUpload } from "./upload";

/** How often a DM compares itself with the store's copy (closing, the peer's new name). */
export const DM_WATCH_MS = 2000;

/** Everything a room reaches outside itself; the hook passes the real ones, tests their own. */
export interface RoomSessionDeps {
  rpc: RpcCall;
  store: Pick<
    OpenChatStore,
    "refresh" | "roomInfo" | "sendRequest" | "relation" | "respond" | "alreadyReported" | "report"
  >;
  storeState: () => OpenChatState;
  onPush: (listener: (type: string, payload: Record<string, unknown>) => void) => () => void;
  upload: (roomId: string, blob: Blob, fileName: string, type?: OpenChatPhotoType) => Promise<OpenChatUpload>;
  photoTools: PhotoTools;
  releasePreviewUrl: (url: string) => void;
  playSent: () => void;
  playReceived: () => void;
  hasFocus: () => boolean;
  /** The text of a key of the catalogue. */
  text: (key: string) => string;
  reasonText: (reason: string | null) => string;
  errorReason: (error: unknown) => string | null;
  randomId: () => string;
}

export interface OpenChatRoomSession {
  roomId: string;
  isDM: boolean;
  getState: () => OpenChatRoomState;
  subscribe: (listener: () => void) => () => void;
  operations: OpenChatRoomOperations;
  /** Listens and, the first time, loads; may follow a `stop` again (a remount of the same room). */
  start: () => void;
  /** The window came back: the newest page again. */
  resync: () => Promise<void>;
  stop: () => void;
}

function logIgnored(what: string): (error: unknown) => void {
  return (error) => console.warn(`[OpenChat] ${what} failed:`, error);
}

/** An edit, hide or vote answers the message itself or wraps it as {message}. */
function answeredMessage(raw: unknown): OpenChatMessage | null {
  return normalizeOpenChatMessage(isObject(raw) && isObject(raw.message) ? raw.message : raw);
}

export function createOpenChatRoomSession(roomId: string, isDM: boolean, deps: RoomSessionDeps): OpenChatRoomSession {
  const { rpc, store, text } = deps;
  const findDM = (): OpenChatDM | null => deps.storeState().dms.find((dm) => dm.id === roomId) ?? null;
  const storeRoom = isDM ? null : (deps.storeState().rooms.find((room) => room.id === roomId) ?? null);
  const state = createStore<OpenChatRoomState>(initialRoomState(roomId, isDM, storeRoom, isDM ? findDM() : null));

  let live = false;
  let loadBegun = false;
  let olderRunning = false;
  // Rises whenever a page replaces the list, so an older page asked for
  // before lands nowhere instead of in front of messages it does not precede.
  let listEpoch = 0;
  let stopListening: (() => void) | null = null;

  const set = (change: (current: OpenChatRoomState) => OpenChatRoomState) => {
    if (live) state.set((current) => withClosed(change(current)));
  };
  const update = (fields: Partial<OpenChatRoomState>) => set((current) => ({ ...current, ...fields }));
  const fail = (key = "openChat.tryAgain") => update({ errorText: text(key) });

  const typing = createTypingSignal((on) => rpc("openChatTyping", { room_id: roomId, typing: on }));
  const peer = createPeerTyping((on) => {
    if (state.get().peerTyping !== on) update({ peerTyping: on });
  });

  const fetchPage = async (before?: string): Promise<OpenChatMessagePage> => {
    const params =
      before === undefined ? { room_id: roomId, limit: 50 as const } : { room_id: roomId, limit: 50 as const, before };
    return readMessagePage(await rpc("openChatMessages", params));
  };

  const loadNewest = async () => {
    const page = await fetchPage();
    listEpoch += 1;
    set((current) => ({ ...current, ...applyNewestPage(current.items, page), blocked: new Set(page.blockedIds) }));
  };

  const markRead = () => {
    rpc("openChatMarkRead", { room_id: roomId }).catch(logIgnored("marking as read"));
  };

  const reloadRoomInfo = async () => {
    try {
      const info = await store.roomInfo(roomId);
      set((current) => ({ ...current, room: info.room, me: info.me ?? current.me }));
    } catch (error) {
      logIgnored("reloading the room")(error);
    }
  };

  const loadPinned = async () => {
    try {
      const answer = await rpc("openChatPinned", { room_id: roomId });
      update({ pinned: readList(answer.pinned, normalizeOpenChatMessage) });
    } catch (error) {
      logIgnored("loading the pinned messages")(error);
    }
  };

  /** Takes the DM and its profile, or tells that the user has none. */
  const takeDM = async (): Promise<boolean> => {
    let dm = findDM();
    if (dm === null) {
      await store.refresh();
      dm = findDM();
    }
    if (dm === null) return false;
    update({ dm, me: dm.me });
    return true;
  };

  const takeRoom = async (): Promise<boolean> => {
    const info = await store.roomInfo(roomId);
    if (info.me === null) return false;
    update({ room: info.room, me: info.me });
    return true;
  };

  const firstLoad = async () => {
    try {
      const member = isDM ? await takeDM() : await takeRoom();
      if (!member) {
        update({ gone: true });
        return;
      }
      await loadNewest();
      markRead();
      if (!isDM) await loadPinned();
    } catch (error) {
      console.warn("[OpenChat] the room could not be opened:", error);
      if (storedCount(state.get().items) === 0) update({ gone: true });
    } finally {
      update({ loading: false });
    }
  };

  const watchDM = () => {
    const own = state.get().dm;
    const listed = findDM();
    if (own === null || listed === null) return;
    if (listed.closed !== own.closed || listed.peer.nickname !== own.peer.nickname) update({ dm: listed });
  };

  const runEffect = (effect: RoomPushEffect) => {
    switch (effect.kind) {
      case "peerTyping":
        peer.signal(effect.typing);
        return;
      case "playReceived":
        deps.playReceived();
        return;
      case "markRead":
        markRead();
        return;
      case "reloadRoomInfo":
        void reloadRoomInfo();
        return;
      case "reloadNewest":
        loadNewest().catch(logIgnored("reloading the newest messages"));
        return;
    }
  };

  const onPush = (type: string, payload: Record<string, unknown>) => {
    const context = { hasFocus: deps.hasFocus(), kickedNotice: text("openChat.kickedNotice") };
    const outcome = applyRoomPush(state.get(), type, payload, context);
    set(() => outcome.state);
    for (const effect of outcome.effects) runEffect(effect);
  };

  /** The last step of every send; a photo send names its placeholder. */
  const deliver = async (body: OpenChatSendBody, replyToId?: string, placeholderId?: string): Promise<boolean> => {
    let answer: unknown;
    try {
      answer = await rpc("openChatSend", sendParams(roomId, body, deps.randomId(), replyToId));
    } catch (error) {
      const errorText = text(sendFailureKey(deps.errorReason(error)));
      set((current) => ({
        ...current,
        items: placeholderId === undefined ? current.items : removeMessage(current.items, placeholderId),
        errorText,
      }));
      return false;
    }
    const message = normalizeOpenChatMessage(answer);
    set((current) => {
      if (placeholderId !== undefined) {
        // Without a stored message to show, the placeholder still goes: its push brings the photos.
        if (message === null) return { ...current, items: removeMessage(current.items, placeholderId) };
        return {
          ...current,
          items: settlePhotoSend(current.items, placeholderId, message),
          mineTick: current.mineTick + 1,
        };
      }
      if (message === null) return current;
      const { items, added } = mergeMessage(current.items, message);
      return { ...current, items, mineTick: added ? current.mineTick + 1 : current.mineTick };
    });
    return true;
  };

  const sendNow = (body: OpenChatSendBody, replyToId?: string): Promise<boolean> => {
    deps.playSent();
    return deliver(body, replyToId);
  };

  const mergeAnswer = (raw: unknown) => {
    const message = answeredMessage(raw);
    if (message === null) return;
    set((current) => ({
      ...current,
      items: mergeMessage(current.items, markIfBlocked(message, current.blocked)).items,
    }));
  };

  /** Runs a room call whose failure only shows a notice. */
  const attempt = async (call: () => Promise<void>) => {
    try {
      await call();
    } catch (error) {
      console.warn("[OpenChat] a room operation failed:", error);
      fail();
    }
  };

  const reportTarget = (memberId: string, messageId?: string): OpenChatReportTarget =>
    messageId === undefined ? { roomId, memberId } : { roomId, memberId, messageId };

  const reasonOf = (error: unknown) => deps.reasonText(deps.errorReason(error));

  const operations: OpenChatRoomOperations = {
    async loadOlder() {
      const before = oldestStoredId(state.get().items);
      if (olderRunning || before === null) return;
      olderRunning = true;
      const epoch = listEpoch;
      try {
        const page = await fetchPage(before);
        if (epoch !== listEpoch) return;
        set((current) => ({
          ...current,
          ...applyOlderPage(current.items, page, current.reachedStart),
          blocked: new Set(page.blockedIds),
        }));
      } catch (error) {
        logIgnored("loading older messages")(error);
      } finally {
        olderRunning = false;
      }
    },
    markRead,
    draftChanged(hasText) {
      if (!isDM || state.get().closed) return;
      typing.draftChanged(hasText);
    },
    stopTyping: () => typing.stop(),
    send: (content, replyToId) => sendNow(textBody(content), replyToId),
    sendSticker: (sticker, replyToId) => sendNow(stickerBody(sticker), replyToId),
    sendPoll: (question, options, multiple) => sendNow(pollBody({ question, options, multiple })),
    async sendPhotos(files, replyToId) {
      const photos = await preparePhotos(files, deps.photoTools, Math.floor(Date.now() / 1000));
      if (photos.length === 0) {
        fail("openChat.photoFailed");
        return false;
      }
      const placeholderId = PLACEHOLDER_ID_PREFIX + deps.randomId();
      try {
        set((current) => {
          const placeholder = photoPlaceholder(
            { id: placeholderId, roomId, senderId: current.me?.member_id ?? "", createdAt: new Date().toISOString() },
            photos,
          );
          return { ...current, items: [...current.items, placeholder], mineTick: current.mineTick + 1 };
        });
        deps.playSent();
        const setProgress = (progress: number) =>
          set((current) => ({
            ...current,
            items: updateMessage(current.items, placeholderId, (item) => ({
              ...item,
              pending: { previews: item.pending?.previews ?? [], progress },
            })),
          }));
        let files: Awaited<ReturnType<typeof uploadPhotos>>;
        try {
          files = await uploadPhotos(photos, (blob, name) => deps.upload(roomId, blob, name), setProgress);
        } catch (error) {
          console.warn("[OpenChat] a photo upload failed:", error);
          set((current) => ({
            ...current,
            items: removeMessage(current.items, placeholderId),
            errorText: text("openChat.photoFailed"),
          }));
          return false;
        }
        return await deliver(photosBody(files), replyToId, placeholderId);
      } finally {
        for (const photo of photos) deps.releasePreviewUrl(photo.preview);
      }
    },
    remove: (messageId) =>
      attempt(async () => {
        await rpc("openChatDelete", { room_id: roomId, message_id: messageId });
        set((current) => ({ ...current, items: removeMessage(current.items, messageId) }));
      }),
    async edit(messageId, content) {
      try {
        mergeAnswer(await rpc("openChatEdit", { room_id: roomId, message_id: messageId, content }));
        return true;
      } catch (error) {
        console.warn("[OpenChat] an edit failed:", error);
        fail("openChat.editFailed");
        return false;
      }
    },
    hide: (messageId) =>
      attempt(async () => {
        const message = answeredMessage(await rpc("openChatHideMessage", { room_id: roomId, message_id: messageId }));
        if (message !== null) {
          mergeAnswer(message);
          return;
        }
        set((current) => ({
          ...current,
          items: updateMessage(current.items, messageId, (item) => ({ ...item, moderated_by: "owner" })),
        }));
      }),
    unhide: (messageId) =>
      attempt(async () => mergeAnswer(await rpc("openChatUnhideMessage", { room_id: roomId, message_id: messageId }))),
    async react(messageId, emoji) {
      try {
        const answer = await rpc("openChatReact", { room_id: roomId, message_id: messageId, emoji });
        const reactions = readList(answer.reactions, normalizeReaction);
        set((current) => ({
          ...current,
          items: updateMessage(current.items, messageId, (m) => ({ ...m, reactions })),
        }));
      } catch (error) {
        logIgnored("a reaction")(error);
      }
    },
    vote: (messageId, optionIndices) =>
      attempt(async () =>
        mergeAnswer(
          await rpc("openChatVote", { room_id: roomId, message_id: messageId, option_indices: optionIndices }),
        ),
      ),
    closePoll: (messageId) =>
      attempt(async () => mergeAnswer(await rpc("openChatClosePoll", { room_id: roomId, message_id: messageId }))),
    isPinned: (messageId) => state.get().pinned.some((message) => message.id === messageId),
    async togglePin(messageId) {
      const method = operations.isPinned(messageId) ? "openChatUnpin" : "openChatPin";
      try {
        const answer = await rpc(method, { room_id: roomId, message_id: messageId });
        update({ pinned: readList(answer.pinned, normalizeOpenChatMessage) });
      } catch (error) {
        console.warn("[OpenChat] pinning failed:", error);
        fail("openChat.pinFailed");
      }
    },
    async leave() {
      typing.stop();
      try {
        await rpc(isDM ? "openChatLeaveDM" : "openChatLeave", { room_id: roomId });
      } catch (error) {
        if (deps.errorReason(error) === OPEN_CHAT_ERROR_REASONS.ownerMustHandOver) update({ needsHandOver: true });
        else fail();
        return false;
      }
      await store.refresh();
      return true;
    },
    async updateRoom(name, description, language, avatarPath) {
      try {
        await rpc("openChatUpdateRoom", {
          room_id: roomId,
          name,
          description,
          language,
          ...(avatarPath === undefined ? {} : { avatar_path: avatarPath }),
        });
      } catch (error) {
        return reasonOf(error);
      }
      await reloadRoomInfo();
      await store.refresh();
      return null;
    },
    async changeProfile(nickname, avatarPath) {
      let answered: OpenChatMember | null;
      try {
        const answer = await rpc("openChatUpdateMyProfile", {
          room_id: roomId,
          nickname,
          ...(avatarPath === undefined ? {} : { avatar_path: avatarPath }),
        });
        answered = normalizeOpenChatMember(answer.me);
      } catch (error) {
        return reasonOf(error);
      }
      set((current) => ({
        ...current,
        me: answered ?? (current.me === null ? null : { ...current.me, nickname }),
      }));
      // The earlier messages show the new name once the page is fetched again.
      await loadNewest().catch(logIgnored("reloading the newest messages"));
      await store.refresh();
      return null;
    },
    async handOver(memberId, leave) {
      try {
        await rpc("openChatHandOver", { room_id: roomId, member_id: memberId, leave });
      } catch (error) {
        update({ errorText: reasonOf(error) });
        return false;
      }
      if (leave) await store.refresh();
      else await reloadRoomInfo();
      return true;
    },
    closeRoom: () =>
      attempt(async () => {
        await rpc("openChatClose", { room_id: roomId });
        set((current) => ({ ...current, room: current.room === null ? null : { ...current.room, closed: true } }));
        await store.refresh();
      }),
    async setNotification(value) {
      const before = state.get().me;
      if (before === null) return;
      update({ me: { ...before, notification: value } });
      try {
        await rpc("openChatSetNotification", { room_id: roomId, notification: value });
      } catch (error) {
        // Refused: the choice goes back, as every setting the server keeps does.
        logIgnored("changing the notifications")(error);
        set((current) =>
          current.me?.notification === value
            ? { ...current, me: { ...current.me, notification: before.notification } }
            : current,
        );
      }
    },
    async members() {
      try {
        const answer = await rpc("openChatMembers", { room_id: roomId });
        return readList(answer.members, normalizeOpenChatMember);
      } catch (error) {
        logIgnored("loading the members")(error);
        return [];
      }
    },
    async uploadPhoto(blob, type) {
      const uploaded = await deps.upload(roomId, blob, `p_${deps.randomId().slice(0, 8)}.jpg`, type);
      return uploaded.path;
    },
    block: (memberId) =>
      attempt(async () => {
        const answer = await rpc("openChatBlock", { room_id: roomId, member_id: memberId });
        set((current) => ({
          ...current,
          blocked: Array.isArray(answer.blocked_member_ids)
            ? new Set(readIdList(answer.blocked_member_ids))
            : new Set([...current.blocked, memberId]),
          items: markSenderBlocked(current.items, memberId),
        }));
      }),
    async request(memberId) {
      try {
        await store.sendRequest(roomId, memberId);
        return { text: text("openChat.requestSent") };
      } catch (error) {
        const reason = deps.errorReason(error);
        if (reason === "open_chat_dm_exists") {
          const relation = await store.relation(roomId, memberId);
          if (relation.dm_id !== "") return { dmId: relation.dm_id };
        }
        return { text: deps.reasonText(reason) };
      }
    },
    relation: (memberId) => store.relation(roomId, memberId),
    async acceptRequest(requestId) {
      try {
        const dmId = await store.respond(requestId, true);
        return dmId === null ? {} : { dmId };
      } catch (error) {
        return { text: reasonOf(error) };
      }
    },
    async reportBlockedNotice(memberId, messageId) {
      const already = await store.alreadyReported(reportTarget(memberId, messageId)).catch(() => false);
      return already ? text("openChat.reportAlready") : null;
    },
    async report(memberId, messageId, reason, detail = "") {
      try {
        const repeat = await store.report(reportTarget(memberId, messageId), reason, detail);
        return text(repeat ? "openChat.reportAlready" : "openChat.reportDone");
      } catch (error) {
        return reasonOf(error);
      }
    },
    kick: (memberId) =>
      attempt(async () => {
        await rpc("openChatKick", { room_id: roomId, member_id: memberId });
      }),
    clearError: () => update({ errorText: null }),
    clearNeedsHandOver: () => update({ needsHandOver: false }),
  };

  return {
    roomId,
    isDM,
    getState: state.get,
    subscribe: state.subscribe,
    operations,
    start() {
      if (live) return;
      live = true;
      const unsubscribe = deps.onPush(onPush);
      const watch = isDM ? setInterval(watchDM, DM_WATCH_MS) : null;
      stopListening = () => {
        unsubscribe();
        if (watch !== null) clearInterval(watch);
      };
      if (!loadBegun) {
        loadBegun = true;
        void firstLoad();
      }
    },
    async resync() {
      const current = state.get();
      if (current.loading || storedCount(current.items) === 0 || current.closed) return;
      let page: OpenChatMessagePage;
      try {
        page = await fetchPage();
      } catch (error) {
        logIgnored("the resync")(error);
        return;
      }
      const latest = state.get();
      const change = resyncWithNewest(latest.items, page, latest.reachedStart);
      if (change !== null) {
        if (change.replaced) listEpoch += 1;
        set(() => ({
          ...latest,
          items: change.items,
          reachedStart: change.reachedStart,
          blocked: new Set(page.blockedIds),
        }));
      }
      markRead();
    },
    stop() {
      if (!live) return;
      typing.stop();
      peer.dispose();
      stopListening?.();
      stopListening = null;
      live = false;
    },
  };
}
