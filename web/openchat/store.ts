// The user's own open-chat rooms, DMs and requests, the status and consent
// flags, and the operations over the open-chat server methods. One store per
// page; screens subscribe through `useOpenChatStore`.
import {
  normalizeOpenChatBlock,
  normalizeOpenChatDM,
  normalizeOpenChatRelation,
  normalizeOpenChatRequest,
  normalizeOpenChatRoom,
  normalizeOpenChatRoomInfo,
  normalizeOpenChatStatus,
  type OpenChatBlock,
  type OpenChatRelation,
  type OpenChatRoom,
  type OpenChatRoomInfo,
} from "../server/featureRecords";
import { isObject } from "../server/jsonRead";
import type { OpenChatReportTargets, PushFrame, RpcParams } from "../server/rpcCatalogue";
import { createStore, useStore } from "../widgets/createStore";
import { openChatDefaultLanguage } from "./languages";
import { openChatRpc, subscribeLinkPushes } from "./openChatLink";
import type { OpenChatReportTarget, OpenChatState } from "./types";
import { uploadOpenChatFile } from "./upload";

export { bindOpenChatLink, type OpenChatLink } from "./openChatLink";

/** Local storage: "1" when the last status had `show_new`, so the tab's badge shows before this run's status. */
export const OPEN_CHAT_NEW_FLAG_KEY = "openChat.showNew";

/** Pushes that change the user's own lists (membership, requests, unread counts). */
export const OPEN_CHAT_REFRESH_PUSHES: ReadonlySet<string> = new Set([
  "open_chat.message_new",
  "open_chat.request_new",
  "open_chat.request_accepted",
  "open_chat.kicked",
  "open_chat.left",
  "open_chat.room_closed",
  "open_chat.room_reopened",
  "open_chat.room_updated",
  "open_chat.owner_changed",
  "open_chat.read",
]);

/** The page size of browsing, fixed by the server. */
export const OPEN_CHAT_BROWSE_PAGE = 30;

const INITIAL: OpenChatState = {
  status: null,
  unavailable: false,
  rooms: [],
  dms: [],
  requests: [],
  sentRequests: [],
  pendingRoomId: null,
  pendingRequests: false,
};

const state = createStore<OpenChatState>(INITIAL);

// ---------------------------------------------------------------------------
// Which answer may write. Pushes arrive in bursts, so several refreshes (and
// status reads) run at once and answer in any order. Every call takes a
// number when it starts; an answer writes its part of the state only when no
// call started later has written that part, and only in the era it started
// in (a `reset` begins a new one, so a previous user's answer never lands).
// A local edit takes a number too: an answer already under way when the user
// answered a request cannot bring the request back.

type Part = "status" | "rooms" | "dms" | "inbox";

interface Ticket {
  era: number;
  number: number;
}

let era = 0;
let lastNumber = 0;
const written: Record<Part, number> = { status: 0, rooms: 0, dms: 0, inbox: 0 };

function takeTicket(): Ticket {
  lastNumber += 1;
  return { era, number: lastNumber };
}

/** Whether the answer of `ticket` may write `part`; when it may, it counts as written. */
function claim(part: Part, ticket: Ticket): boolean {
  if (ticket.era !== era || ticket.number <= written[part]) return false;
  written[part] = ticket.number;
  return true;
}

// ---------------------------------------------------------------------------
// Reading answers

function member(answer: unknown, key: string): unknown {
  return isObject(answer) ? answer[key] : undefined;
}

function readList<T>(value: unknown, normalize: (raw: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const raw of value) {
    const item = normalize(raw);
    if (item !== null) out.push(item);
  }
  return out;
}

function reportTargets(target: OpenChatReportTarget): OpenChatReportTargets {
  const ids: OpenChatReportTargets = {};
  if (target.roomId !== undefined && target.roomId !== "") ids.room_id = target.roomId;
  if (target.memberId !== undefined && target.memberId !== "") ids.member_id = target.memberId;
  if (target.messageId !== undefined && target.messageId !== "") ids.message_id = target.messageId;
  if (target.requestId !== undefined && target.requestId !== "") ids.request_id = target.requestId;
  return ids;
}

function writeNewFlag(showNew: boolean): void {
  try {
    localStorage.setItem(OPEN_CHAT_NEW_FLAG_KEY, showNew ? "1" : "0");
  } catch {
    // Only the badge before the next status depends on it.
  }
}

function isTimeout(error: unknown): boolean {
  const text = error instanceof Error ? error.message : String(error);
  return text.toLowerCase().includes("timeout");
}

/** A file name of its own for every uploaded photo. */
function photoFileName(): string {
  return `p_${crypto.randomUUID().slice(0, 8)}.jpg`;
}

/** One list call of a refresh: a failure keeps what the list had. */
async function refreshPart<A>(
  part: Exclude<Part, "status">,
  ticket: Ticket,
  call: () => Promise<A>,
  read: (answer: A) => Partial<OpenChatState>,
): Promise<void> {
  let fields: Partial<OpenChatState>;
  try {
    fields = read(await call());
  } catch (error) {
    console.warn(`[OpenChat] ${part} refresh failed:`, error);
    return;
  }
  if (claim(part, ticket)) state.update(fields);
}

// ---------------------------------------------------------------------------
// Operations

export const openChatStore = {
  reset(): void {
    era += 1;
    for (const part of Object.keys(written) as Part[]) written[part] = 0;
    state.set(INITIAL);
  },

  setPendingRoom(id: string | null): void {
    state.update({ pendingRoomId: id });
  },

  setPendingRequests(flag: boolean): void {
    state.update({ pendingRequests: flag });
  },

  async loadStatus(): Promise<void> {
    const ticket = takeTicket();
    try {
      const status = normalizeOpenChatStatus(await openChatRpc("openChatStatus"));
      if (!claim("status", ticket)) return;
      state.update({ status, unavailable: false });
      writeNewFlag(status.show_new);
    } catch (error) {
      // A slow link is not a refusal: the tab keeps what it shows.
      if (isTimeout(error)) {
        console.warn("[OpenChat] status timed out:", error);
        return;
      }
      console.warn("[OpenChat] status refused:", error);
      if (claim("status", ticket)) state.update({ unavailable: true });
    }
  },

  async agree(): Promise<void> {
    await openChatRpc("openChatAgree");
    await openChatStore.loadStatus();
    await openChatStore.refresh();
  },

  async refresh(): Promise<void> {
    if (state.get().status?.agreed !== true) return;
    const ticket = takeTicket();
    await Promise.all([
      refreshPart(
        "rooms",
        ticket,
        () => openChatRpc("openChatMyRooms"),
        (answer) => ({ rooms: readList(member(answer, "rooms"), normalizeOpenChatRoom) }),
      ),
      refreshPart(
        "dms",
        ticket,
        () => openChatRpc("openChatMyDMs"),
        (answer) => ({ dms: readList(member(answer, "dms"), normalizeOpenChatDM) }),
      ),
      refreshPart(
        "inbox",
        ticket,
        () => openChatRpc("openChatInbox"),
        (answer) => ({
          requests: readList(member(answer, "requests"), normalizeOpenChatRequest),
          sentRequests: readList(member(answer, "sent"), normalizeOpenChatRequest),
        }),
      ),
    ]);
  },

  async browse(
    query: string,
    offset: number,
    limit: typeof OPEN_CHAT_BROWSE_PAGE = OPEN_CHAT_BROWSE_PAGE,
  ): Promise<{ rooms: OpenChatRoom[]; hasMore: boolean }> {
    const params: RpcParams<"openChatBrowse"> = { offset, limit, language: openChatDefaultLanguage() };
    const text = query.trim();
    if (text !== "") params.query = text;
    const answer = await openChatRpc("openChatBrowse", params);
    return {
      rooms: readList(member(answer, "rooms"), normalizeOpenChatRoom),
      hasMore: member(answer, "has_more") === true,
    };
  },

  async roomInfo(roomId: string): Promise<OpenChatRoomInfo> {
    const info = normalizeOpenChatRoomInfo(await openChatRpc("openChatGetRoom", { room_id: roomId }));
    if (info === null) throw new Error("[OpenChat] unreadable room answer");
    return info;
  },

  async join(roomId: string, nickname: string): Promise<void> {
    await openChatRpc("openChatJoin", { room_id: roomId, nickname });
    await openChatStore.refresh();
  },

  async createRoom(name: string, description: string, language: string, nickname: string): Promise<string> {
    const answer = await openChatRpc("openChatCreateRoom", { name, description, language, nickname });
    const room = normalizeOpenChatRoom(member(answer, "room"));
    await openChatStore.loadStatus();
    await openChatStore.refresh();
    if (room === null) throw new Error("[OpenChat] the new room's answer is unreadable");
    return room.id;
  },

  async attachMyPhoto(roomId: string, nickname: string, blob: Blob): Promise<void> {
    try {
      const { path } = await uploadOpenChatFile(roomId, blob, photoFileName(), "open_chat_avatar");
      await openChatRpc("openChatUpdateMyProfile", { room_id: roomId, nickname, avatar_path: path });
      await openChatStore.refresh();
    } catch (error) {
      // The membership exists without the photo; the user can add it later.
      console.error("[OpenChat] attach my photo failed", error);
    }
  },

  async attachRoomPhoto(
    roomId: string,
    name: string,
    description: string,
    language: string,
    blob: Blob,
  ): Promise<void> {
    try {
      const { path } = await uploadOpenChatFile(roomId, blob, photoFileName(), "open_chat_room");
      await openChatRpc("openChatUpdateRoom", { room_id: roomId, name, description, language, avatar_path: path });
      await openChatStore.refresh();
    } catch (error) {
      // The room exists without the photo; its owner can add it later.
      console.error("[OpenChat] attach room photo failed", error);
    }
  },

  async sendRequest(roomId: string, memberId: string): Promise<void> {
    await openChatRpc("openChatRequest", { room_id: roomId, member_id: memberId });
    await openChatStore.refresh();
  },

  async relation(roomId: string, memberId: string): Promise<OpenChatRelation> {
    try {
      return normalizeOpenChatRelation(await openChatRpc("openChatRelation", { room_id: roomId, member_id: memberId }));
    } catch (error) {
      console.warn("[OpenChat] relation failed:", error);
      return normalizeOpenChatRelation({});
    }
  },

  /** The new DM's id, or null. */
  async respond(requestId: string, accept: boolean): Promise<string | null> {
    const answer = await openChatRpc("openChatRespondRequest", { request_id: requestId, accept });
    written.inbox = takeTicket().number;
    state.update({ requests: state.get().requests.filter((request) => request.id !== requestId) });
    await openChatStore.refresh();
    return normalizeOpenChatDM(member(answer, "dm"))?.id ?? null;
  },

  async setRequestsOff(off: boolean): Promise<void> {
    try {
      await openChatRpc("openChatSetRequestsOff", { off });
    } catch (error) {
      // The status read next shows the setting as the server holds it.
      console.warn("[OpenChat] requests-off change failed:", error);
    }
    await openChatStore.loadStatus();
  },

  async alreadyReported(target: OpenChatReportTarget): Promise<boolean> {
    try {
      const answer = await openChatRpc("openChatReport", { check: true, ...reportTargets(target) });
      return member(answer, "already") === true;
    } catch (error) {
      console.warn("[OpenChat] report check failed:", error);
      return false;
    }
  },

  /** True when the report was a repeat. */
  async report(target: OpenChatReportTarget, reason: string, detail = ""): Promise<boolean> {
    const trimmed = detail.trim();
    const params: RpcParams<"openChatReport"> =
      trimmed === "" ? { reason, ...reportTargets(target) } : { reason, detail: trimmed, ...reportTargets(target) };
    const answer = await openChatRpc("openChatReport", params);
    return member(answer, "already") === true;
  },

  async blockList(): Promise<OpenChatBlock[]> {
    try {
      return readList(member(await openChatRpc("openChatBlockList"), "blocks"), normalizeOpenChatBlock);
    } catch (error) {
      console.warn("[OpenChat] block list failed:", error);
      return [];
    }
  },

  async unblock(blockId: string): Promise<boolean> {
    try {
      await openChatRpc("openChatUnblock", { block_id: blockId });
      return true;
    } catch (error) {
      console.warn("[OpenChat] unblock failed:", error);
      return false;
    }
  },
};

export type OpenChatStore = typeof openChatStore;

export function getOpenChatState(): OpenChatState {
  return state.get();
}

export function subscribeOpenChat(listener: () => void): () => void {
  return state.subscribe(listener);
}

export function useOpenChatStore(): OpenChatState {
  return useStore(state);
}

export function readOpenChatNewFlag(): boolean {
  try {
    return localStorage.getItem(OPEN_CHAT_NEW_FLAG_KEY) === "1";
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Push routing

type OpenChatPushListener = (type: string, payload: Record<string, unknown>) => void;

/** In registration order; a wrapper per registration, so one function may be registered twice. */
const pushListeners: { listener: OpenChatPushListener }[] = [];
let pushStarted = false;

function routePush(push: PushFrame): void {
  const type: unknown = push.type;
  if (typeof type !== "string" || !type.startsWith("open_chat.")) return;
  const raw: unknown = push.payload;
  const payload: Record<string, unknown> = isObject(raw) ? raw : {};
  for (const entry of [...pushListeners]) {
    try {
      entry.listener(type, payload);
    } catch (error) {
      // One screen's fault must not keep the push from the others or the lists.
      console.error(`[OpenChat] ${type} listener failed:`, error);
    }
  }
  if (OPEN_CHAT_REFRESH_PUSHES.has(type)) void openChatStore.refresh();
}

/** Subscribes once per page to the open-chat pushes. */
export function startOpenChatPush(): void {
  if (pushStarted) return;
  const unsubscribe = subscribeLinkPushes(routePush);
  if (unsubscribe === null) {
    console.error("[OpenChat] pushes asked for before the server link was bound");
    return;
  }
  pushStarted = true;
}

/** Every "open_chat." push, with its payload ({} when absent); answers the unsubscribe. */
export function onOpenChatPush(listener: OpenChatPushListener): () => void {
  const entry = { listener };
  pushListeners.push(entry);
  return () => {
    const index = pushListeners.indexOf(entry);
    if (index >= 0) pushListeners.splice(index, 1);
  };
}
