// The local echo of file messages: a send shows as a card at once and stays
// until the server has stored the message, across channel switches and
// restarts. The store keeps the items in memory (authoritative for the run)
// and mirrors each to the local cache so that a restart can offer them again.
// Texts on their way are mirrored the same way: the list shows them while
// the program runs, and a restart offers them again as failed items here.
import type { Seams } from "../app";
import type { JsonValue } from "../shell/core";
import * as localCache from "../server/localCache";
import type { CachedPendingSend } from "../server/localCache";
import { normalizeMessage, type Message, type User } from "../server/records";
import { createStore, type Store } from "../widgets/createStore";
import { PENDING_ID_PREFIX } from "./messageList";
import type { PendingInfo } from "./messageRows";

export type PendingSendType = "text" | "image" | "album" | "video" | "file";
export type PendingSendStatus = "uploading" | "sending" | "failed";

export interface PendingSendSource {
  /** The local file path, when known: only then can the file be read again. */
  path?: string;
  name: string;
  size: number;
  mime: string;
}

/** What a text send says, and the message it answers. */
export interface PendingText {
  content: string;
  replyTo: Message | null;
}

export interface PendingSend {
  clientMsgId: string;
  channelId: string;
  senderId: string;
  type: PendingSendType;
  status: PendingSendStatus;
  /** 0 to 1. */
  uploadProgress: number;
  error?: string;
  sources: PendingSendSource[];
  localBlobUrl?: string;
  previewThumbUrl?: string;
  previewDataUrl?: string;
  previewSize?: { width: number; height: number };
  caption?: string;
  /** Only for a text send, which has no sources. */
  text?: PendingText;
  /** ISO time; orders the items. */
  createdAt: string;
  canRetry: boolean;
}

/** The server-side multipart upload open for a send, kept so that it can be aborted after a restart. */
export interface MultipartUploadRef {
  filePath: string;
  uploadId: string;
}

export type AbortMultipart = (ref: MultipartUploadRef) => Promise<void>;
export type MessageSentListener = (channelId: string, message: Message) => void;

export interface PendingSendsState {
  pendingSends: ReadonlyMap<string, PendingSend>;
  pendingMultipart: ReadonlyMap<string, MultipartUploadRef>;
}

/** The pending-send rows of the local cache. */
export interface PendingSendCache {
  savePendingMessage(row: CachedPendingSend): Promise<void>;
  loadPendingMessages(): Promise<CachedPendingSend[]>;
  deletePendingMessage(clientMsgId: string): Promise<void>;
}

export const INTERRUPTED_ERROR = "interrupted";

/** Field changes that are worth a row write; progress alone is not. */
const PERSISTED_FIELDS: readonly (keyof PendingSend)[] = ["status", "error", "previewDataUrl", "previewSize"];

// ---------------------------------------------------------------------------
// Pure rules

export function canRetrySources(sources: readonly PendingSendSource[]): boolean {
  return sources.every((source) => typeof source.path === "string" && source.path !== "");
}

/** The items of one channel, oldest first. */
export function pendingSendsForChannelOf(state: PendingSendsState, channelId: string): PendingSend[] {
  return [...state.pendingSends.values()]
    .filter((item) => item.channelId === channelId)
    .sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
}

export function persistsChange(partial: Partial<PendingSend>): boolean {
  return PERSISTED_FIELDS.some((field) => field in partial);
}

/**
 * A text send's words in the sources column, which a text has no other use
 * for: an object, where a file send keeps a list, so that a build that knows
 * only file sends skips the row instead of offering it as a file.
 */
function textSourcesOf(text: PendingText): JsonValue {
  const entry: { [key: string]: JsonValue } = { content: text.content };
  // The record as the server sent it, read back through the same normalisation.
  if (text.replyTo !== null) entry.replyTo = JSON.parse(JSON.stringify(text.replyTo)) as JsonValue;
  return entry;
}

function pendingTextOf(value: JsonValue): PendingText | null {
  if (!isObject(value) || typeof value.content !== "string") return null;
  return { content: value.content, replyTo: value.replyTo === undefined ? null : normalizeMessage(value.replyTo) };
}

/** The cache row of an item; the caption, local URLs and progress stay in memory. */
export function pendingRowOf(item: PendingSend, multipart: MultipartUploadRef | undefined): CachedPendingSend {
  const row: CachedPendingSend = {
    clientMsgId: item.clientMsgId,
    channelId: item.channelId,
    senderId: item.senderId,
    type: item.type,
    status: item.status,
    sources:
      item.text !== undefined
        ? textSourcesOf(item.text)
        : item.sources.map((source): JsonValue => {
            const entry: { [key: string]: JsonValue } = { name: source.name, size: source.size, mime: source.mime };
            if (source.path !== undefined) entry.path = source.path;
            return entry;
          }),
    createdAt: item.createdAt,
  };
  if (item.error !== undefined && item.error !== "") row.error = item.error;
  if (multipart !== undefined) row.multipart = { filePath: multipart.filePath, uploadId: multipart.uploadId };
  if (item.previewDataUrl !== undefined && item.previewDataUrl !== "") row.previewDataUrl = item.previewDataUrl;
  if (item.previewSize !== undefined) {
    row.previewWidth = item.previewSize.width;
    row.previewHeight = item.previewSize.height;
  }
  return row;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function sourcesOf(value: JsonValue): PendingSendSource[] | null {
  if (!Array.isArray(value)) return null;
  const sources: PendingSendSource[] = [];
  for (const entry of value) {
    if (!isObject(entry) || typeof entry.name !== "string" || typeof entry.size !== "number") return null;
    const source: PendingSendSource = {
      name: entry.name,
      size: entry.size,
      mime: typeof entry.mime === "string" ? entry.mime : "",
    };
    if (typeof entry.path === "string" && entry.path !== "") source.path = entry.path;
    sources.push(source);
  }
  return sources;
}

export function multipartOf(value: JsonValue | undefined): MultipartUploadRef | null {
  if (!isObject(value) || typeof value.filePath !== "string" || typeof value.uploadId !== "string") return null;
  return { filePath: value.filePath, uploadId: value.uploadId };
}

const SEND_TYPES: ReadonlySet<string> = new Set<PendingSendType>(["image", "album", "video", "file"]);

function restoredTextOf(row: CachedPendingSend): PendingSend | null {
  const text = pendingTextOf(row.sources);
  if (text === null || row.clientMsgId === "" || row.channelId === "") return null;
  return {
    clientMsgId: row.clientMsgId,
    channelId: row.channelId,
    senderId: row.senderId,
    type: "text",
    status: "failed",
    uploadProgress: 0,
    error: INTERRUPTED_ERROR,
    sources: [],
    text,
    createdAt: row.createdAt,
    canRetry: true,
  };
}

/** A stored row as the failed item a restart offers again; null for a row that cannot be read. */
export function restoredItemOf(row: CachedPendingSend): PendingSend | null {
  if (row.type === "text") return restoredTextOf(row);
  const sources = sourcesOf(row.sources);
  if (sources === null || row.clientMsgId === "" || row.channelId === "" || !SEND_TYPES.has(row.type)) return null;
  const item: PendingSend = {
    clientMsgId: row.clientMsgId,
    channelId: row.channelId,
    senderId: row.senderId,
    type: row.type as PendingSendType,
    status: "failed",
    uploadProgress: 0,
    error: INTERRUPTED_ERROR,
    sources,
    createdAt: row.createdAt,
    canRetry: canRetrySources(sources),
  };
  if (row.previewDataUrl !== undefined) {
    item.previewDataUrl = row.previewDataUrl;
    item.previewThumbUrl = row.previewDataUrl;
  }
  if (row.previewWidth && row.previewHeight) item.previewSize = { width: row.previewWidth, height: row.previewHeight };
  return item;
}

export interface PendingRow {
  id: string;
  channel_id: string;
  sender_id: string;
  type: PendingSendType;
  content: string;
  created_at: string;
  sender: User | null;
  localBlobUrl?: string;
  pending: PendingInfo;
}

/** The list row of a card, shown after the channel's messages. */
export function pendingToRow(item: PendingSend, user: User | null): PendingRow {
  const hasPreview = Boolean(item.localBlobUrl) || Boolean(item.previewThumbUrl);
  const content =
    item.text !== undefined
      ? item.text.content
      : item.caption !== undefined && item.caption !== ""
        ? item.caption
        : hasPreview
          ? ""
          : item.sources.map((source) => source.name).join(", ");
  const pending: PendingInfo = {
    clientMsgId: item.clientMsgId,
    status: item.status,
    uploadProgress: item.uploadProgress,
  };
  if (item.localBlobUrl !== undefined) pending.localBlobUrl = item.localBlobUrl;
  if (item.previewThumbUrl !== undefined) pending.previewThumbUrl = item.previewThumbUrl;
  if (item.previewSize !== undefined) {
    pending.previewWidth = item.previewSize.width;
    pending.previewHeight = item.previewSize.height;
  }
  if (item.error !== undefined) pending.error = item.error;
  const row: PendingRow = {
    id: PENDING_ID_PREFIX + item.clientMsgId,
    channel_id: item.channelId,
    sender_id: item.senderId,
    type: item.type,
    content,
    created_at: item.createdAt,
    sender: user,
    pending,
  };
  if (item.localBlobUrl !== undefined) row.localBlobUrl = item.localBlobUrl;
  return row;
}

// ---------------------------------------------------------------------------
// The store

export interface PendingSendStore {
  state: Store<PendingSendsState>;
  addPendingSend(item: PendingSend): void;
  updatePendingSend(clientMsgId: string, partial: Partial<PendingSend>): void;
  setPendingMultipart(clientMsgId: string, ref: MultipartUploadRef | null): void;
  removePendingSend(clientMsgId: string): void;
  completePendingSend(clientMsgId: string, channelId: string, message: Message): void;
  /**
   * A stored message the server pushed: when it carries the id of a held
   * send, that send is done (its answer may never come, for example after a
   * restart), and the answer is true.
   */
  completeFromPush(message: Message): boolean;
  emitMessageSent(channelId: string, message: Message): void;
  /**
   * Keeps a text on its way in the cache only: the list shows it while the
   * program runs, the cache row lets a restart offer it again.
   */
  holdText(item: PendingSend): void;
  /** Marks a held text failed, in its row. */
  failText(clientMsgId: string, error: string): void;
  /** The server stored a held text: its row goes. */
  releaseText(clientMsgId: string): void;
  /**
   * The sends, held texts and cards alike, whose message the list shows as
   * stored are done, though neither an answer nor a push said so (the list
   * was loaded again after a lost socket, or after a restart).
   */
  settleListed(messages: readonly (Message & { pending?: unknown })[]): void;
  subscribePendingSends(listener: () => void): () => void;
  onMessageSent(listener: MessageSentListener): () => void;
  pendingSendsForChannel(channelId: string): PendingSend[];
  getPendingSend(clientMsgId: string): PendingSend | undefined;
  /** Queues a write of the item's current row after the item's earlier writes. */
  persistPendingSend(clientMsgId: string): void;
  /** Brings back the signed-in user's unfinished sends as failed items; other users' rows are deleted. */
  restorePendingSends(userId: string, abortMultipart: AbortMultipart): Promise<void>;
  /** Settles when every write asked for so far has run (tests, sign-out). */
  flushPersistence(): Promise<void>;
}

export interface PendingSendStoreOptions {
  cache: PendingSendCache;
  revokeObjectUrl?: (url: string) => void;
}

function defaultRevoke(url: string): void {
  if (typeof URL.revokeObjectURL === "function") URL.revokeObjectURL(url);
}

export function createPendingSendStore(options: PendingSendStoreOptions): PendingSendStore {
  const { cache } = options;
  const revoke = options.revokeObjectUrl ?? defaultRevoke;
  const state = createStore<PendingSendsState>({ pendingSends: new Map(), pendingMultipart: new Map() });
  const sentListeners = new Set<MessageSentListener>();
  // The texts on their way, by client message id: written to the cache like
  // the cards, but not listed from here (the list shows them itself).
  const texts = new Map<string, PendingSend>();
  // Each item's writes run one after the other, so the last asked for is the
  // one that lands; a write runs only while the item is held, so a row is
  // never written back after its delete.
  const chains = new Map<string, Promise<void>>();

  const enqueue = (clientMsgId: string, write: () => Promise<void>) => {
    const previous = chains.get(clientMsgId) ?? Promise.resolve();
    const next = previous.then(write).catch((error: unknown) => {
      console.error("[Upload] failed to persist pending send", clientMsgId, error);
    });
    chains.set(clientMsgId, next);
    void next.then(() => {
      if (chains.get(clientMsgId) === next) chains.delete(clientMsgId);
    });
  };

  const persistPendingSend = (clientMsgId: string) => {
    enqueue(clientMsgId, async () => {
      const { pendingSends, pendingMultipart } = state.get();
      const item = pendingSends.get(clientMsgId) ?? texts.get(clientMsgId);
      if (item === undefined) return;
      await cache.savePendingMessage(pendingRowOf(item, pendingMultipart.get(clientMsgId)));
    });
  };

  const deleteRow = (clientMsgId: string) => {
    enqueue(clientMsgId, () => cache.deletePendingMessage(clientMsgId));
  };

  const withItems = (
    edit: (items: Map<string, PendingSend>, multipart: Map<string, MultipartUploadRef>) => void,
  ): void => {
    state.set((current) => {
      const items = new Map(current.pendingSends);
      const multipart = new Map(current.pendingMultipart);
      edit(items, multipart);
      return { pendingSends: items, pendingMultipart: multipart };
    });
  };

  const removePendingSend = (clientMsgId: string) => {
    texts.delete(clientMsgId);
    const item = state.get().pendingSends.get(clientMsgId);
    if (item !== undefined) {
      if (item.localBlobUrl !== undefined) revoke(item.localBlobUrl);
      if (item.previewThumbUrl?.startsWith("blob:")) revoke(item.previewThumbUrl);
    }
    if (item !== undefined || state.get().pendingMultipart.has(clientMsgId)) {
      withItems((items, multipart) => {
        items.delete(clientMsgId);
        multipart.delete(clientMsgId);
      });
    }
    deleteRow(clientMsgId);
  };

  const emitMessageSent = (channelId: string, message: Message) => {
    for (const listener of [...sentListeners]) {
      try {
        listener(channelId, message);
      } catch (error) {
        console.error("[Upload] message-sent listener failed", error);
      }
    }
  };

  const completePendingSend = (clientMsgId: string, channelId: string, message: Message) => {
    removePendingSend(clientMsgId);
    emitMessageSent(channelId, message);
  };

  return {
    state,
    addPendingSend: (item) => {
      withItems((items) => {
        items.set(item.clientMsgId, item);
      });
      persistPendingSend(item.clientMsgId);
    },
    updatePendingSend: (clientMsgId, partial) => {
      if (!state.get().pendingSends.has(clientMsgId)) return;
      withItems((items) => {
        const item = items.get(clientMsgId);
        if (item !== undefined) items.set(clientMsgId, { ...item, ...partial, clientMsgId });
      });
      if (persistsChange(partial)) persistPendingSend(clientMsgId);
    },
    setPendingMultipart: (clientMsgId, ref) => {
      if (!state.get().pendingSends.has(clientMsgId)) return;
      withItems((_items, multipart) => {
        if (ref === null) multipart.delete(clientMsgId);
        else multipart.set(clientMsgId, ref);
      });
      persistPendingSend(clientMsgId);
    },
    removePendingSend,
    completePendingSend,
    completeFromPush: (message) => {
      const clientMsgId = message.client_msg_id;
      if (clientMsgId === undefined) return false;
      if (texts.get(clientMsgId)?.channelId === message.channel_id) {
        // Its answer may still come, or never (a socket lost meanwhile); the list takes the push itself.
        removePendingSend(clientMsgId);
        return true;
      }
      const item = state.get().pendingSends.get(clientMsgId);
      if (item === undefined || item.channelId !== message.channel_id) return false;
      completePendingSend(clientMsgId, message.channel_id, message);
      return true;
    },
    emitMessageSent,
    holdText: (item) => {
      texts.set(item.clientMsgId, item);
      persistPendingSend(item.clientMsgId);
    },
    failText: (clientMsgId, error) => {
      const item = texts.get(clientMsgId);
      if (item === undefined) return;
      texts.set(clientMsgId, { ...item, status: "failed", error });
      persistPendingSend(clientMsgId);
    },
    releaseText: (clientMsgId) => {
      if (texts.has(clientMsgId)) removePendingSend(clientMsgId);
    },
    settleListed: (messages) => {
      const { pendingSends } = state.get();
      if (texts.size === 0 && pendingSends.size === 0) return;
      for (const message of messages) {
        const clientMsgId = message.client_msg_id;
        if (message.pending !== undefined || clientMsgId === undefined) continue;
        const held = texts.get(clientMsgId) ?? pendingSends.get(clientMsgId);
        if (held?.channelId === message.channel_id) removePendingSend(clientMsgId);
      }
    },
    subscribePendingSends: (listener) => state.subscribe(listener),
    onMessageSent: (listener) => {
      sentListeners.add(listener);
      return () => {
        sentListeners.delete(listener);
      };
    },
    pendingSendsForChannel: (channelId) => pendingSendsForChannelOf(state.get(), channelId),
    getPendingSend: (clientMsgId) => state.get().pendingSends.get(clientMsgId),
    persistPendingSend,
    restorePendingSends: async (userId, abortMultipart) => {
      let rows: CachedPendingSend[];
      try {
        rows = await cache.loadPendingMessages();
      } catch (error) {
        console.error("[Upload] failed to load pending sends", error);
        return;
      }
      const restored: PendingSend[] = [];
      for (const row of rows) {
        if (row.senderId !== userId) {
          // Another account's send: it must not be offered, nor sent, as this user's.
          deleteRow(row.clientMsgId);
          continue;
        }
        if (state.get().pendingSends.has(row.clientMsgId) || texts.has(row.clientMsgId)) continue;
        const multipart = multipartOf(row.multipart);
        if (multipart !== null) {
          abortMultipart(multipart).catch((error: unknown) => {
            console.warn("[Upload] failed to abort an interrupted upload", error);
          });
        }
        const item = restoredItemOf(row);
        if (item === null) {
          console.error("[Upload] unreadable pending send row", row.clientMsgId);
          continue;
        }
        restored.push(item);
      }
      if (restored.length === 0) return;
      withItems((items) => {
        for (const item of restored) items.set(item.clientMsgId, item);
      });
      // Written again without the multipart reference, which is now aborted.
      for (const item of restored) persistPendingSend(item.clientMsgId);
      console.info(`[Upload] restored ${restored.length} pending send(s)`);
    },
    flushPersistence: async () => {
      while (chains.size > 0) await Promise.all([...chains.values()]);
    },
  };
}

// ---------------------------------------------------------------------------
// The front-end's one store, over the local cache

export const pendingSendStore: PendingSendStore = createPendingSendStore({ cache: localCache });

/**
 * The app shell's seams for pending sends: the restore at sign-in, for the
 * user `currentUserId` names then (nothing without one), and the sent bus.
 */
export function pendingSendsSeams(
  currentUserId: () => string | null,
  store: PendingSendStore = pendingSendStore,
): Pick<Seams, "restorePendingSends" | "onMessageSent" | "completeSendFromPush"> {
  return {
    restorePendingSends: (abortMultipart) => {
      const userId = currentUserId();
      if (userId === null) {
        console.warn("[Upload] pending sends not restored: nobody is signed in");
        return Promise.resolve();
      }
      return store.restorePendingSends(userId, abortMultipart);
    },
    onMessageSent: (listener) => store.onMessageSent(listener),
    completeSendFromPush: (message) => store.completeFromPush(message),
  };
}

/** Subscribes to the messages the send pipeline reports as sent (the app shell's `onMessageSent` seam). */
export function onMessageSent(listener: MessageSentListener): () => void {
  return pendingSendStore.onMessageSent(listener);
}
