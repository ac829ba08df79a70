// The local copy of what the main window draws before the server answers
// (channels, recent messages, friends, workspaces) and of the sends the
// server has not confirmed yet. It lives in the shell's SQLite store; in a
// plain browser every operation does nothing.
import type { JsonValue } from "../shell/core";
import { SqlDatabase, type SqlBindValue, type SqlRow, type SqlStatement, type SqlValue } from "../shell/sql";
import type { Channel, ChannelMember, Message, Tenant, User } from "./records";
import { insideShell } from "./serverConfig";

export { SqlDatabase };

export const LOCAL_CACHE_URL = "sqlite:halvoren.db";

/** Whose rows the cache holds: a different user's session empties it first. */
export const CACHE_OWNER_KEY = "halvoren_cache_owner";

/** A channel as the cache gives it back. */
export type CachedChannel = Pick<
  Channel,
  "id" | "type" | "name" | "owner_id" | "members" | "unread_count" | "created_at"
> & {
  description?: string;
  avatar_url?: string;
  last_message?: MessageToCache;
};

/** A channel as written: the record's members the cache keeps. */
export type ChannelToCache = Pick<Channel, "id" | "type" | "owner_id" | "created_at"> & {
  name?: string | null;
  description?: string | null;
  avatar_url?: string | null;
  members?: ChannelMember[];
  last_message?: MessageToCache | null;
  unread_count?: number;
};

export type MessageToCache = Pick<Message, "id" | "channel_id" | "sender_id" | "type" | "created_at"> &
  Partial<
    Pick<
      Message,
      "sender" | "content" | "attachments" | "metadata" | "reply_to_id" | "reply_to" | "reactions" | "updated_at"
    >
  >;

export type CachedMessage = Pick<Message, "id" | "channel_id" | "sender_id" | "type" | "content" | "created_at"> &
  Partial<
    Pick<Message, "sender" | "attachments" | "metadata" | "reply_to_id" | "reply_to" | "reactions" | "updated_at">
  >;

export type FriendToCache = Pick<User, "id" | "email" | "nickname"> &
  Partial<Pick<User, "username" | "avatar_url" | "status_message" | "status" | "created_at">>;

export type CachedFriend = Pick<
  User,
  "id" | "email" | "nickname" | "status" | "created_at" | "provider" | "has_password"
> &
  Partial<Pick<User, "username" | "avatar_url" | "status_message">>;

/** A send the server has not confirmed yet, as the pending-send store keeps it. */
export interface CachedPendingSend {
  clientMsgId: string;
  channelId: string;
  senderId: string;
  type: string;
  status: string;
  error?: string;
  sources: JsonValue;
  multipart?: JsonValue;
  previewDataUrl?: string;
  previewWidth?: number;
  previewHeight?: number;
  createdAt: string;
}

let db: SqlDatabase | null = null;

export async function openLocalCache(): Promise<void> {
  if (!insideShell || db !== null) return;
  try {
    db = await SqlDatabase.load(LOCAL_CACHE_URL);
  } catch (error) {
    console.error("Failed to init database:", error);
  }
}

export function getLocalCacheDb(): SqlDatabase | null {
  return db;
}

/** Test seam: the database the cache uses (null = off). */
export function setLocalCacheDbForTests(next: SqlDatabase | null): void {
  db = next;
}

async function cacheWrite(query: string, values: readonly SqlBindValue[] = []): Promise<void> {
  if (db === null) return;
  try {
    await db.execute(query, values);
  } catch (error) {
    console.error("[DB] write failed:", error, query.trim().split("\n")[0]?.trim());
    throw error;
  }
}

/** The statements in one transaction that no other statement can interleave with. */
async function cacheBatch(statements: readonly SqlStatement[]): Promise<void> {
  if (db === null) return;
  try {
    await db.batch(statements);
  } catch (error) {
    console.error("[DB] batch failed:", error, statements[0]?.query.trim().split("\n")[0]?.trim());
    throw error;
  }
}

/**
 * Replaces of one table, one at a time, the newest winning: a replace that
 * has not started when a newer one is asked for is skipped (its rows would
 * be overwritten at once), and settles when the newer one has.
 */
function newestWins(): (replace: () => Promise<void>) => Promise<void> {
  let tail: Promise<void> = Promise.resolve();
  let newest = 0;
  return (replace) => {
    newest += 1;
    const ticket = newest;
    const run = tail.then(() => (ticket === newest ? replace() : undefined));
    tail = run.catch(() => {});
    return run;
  };
}

/** Inserts of `rows` with `columns` values each, many rows to a statement. */
function batchedInserts(head: string, columns: number, rows: readonly SqlBindValue[][]): SqlStatement[] {
  // 13 columns x 200 rows stays far below SQLite's limit of bound values.
  const ROWS_PER_STATEMENT = 200;
  const statements: SqlStatement[] = [];
  for (let start = 0; start < rows.length; start += ROWS_PER_STATEMENT) {
    const chunk = rows.slice(start, start + ROWS_PER_STATEMENT);
    const tuples = chunk.map(
      (_row, r) => `(${Array.from({ length: columns }, (_v, c) => `$${r * columns + c + 1}`).join(", ")})`,
    );
    statements.push({ query: `${head} VALUES ${tuples.join(", ")}`, values: chunk.flat() });
  }
  return statements;
}

async function cacheRead(query: string, values: readonly SqlBindValue[] = []): Promise<SqlRow[]> {
  if (db === null) return [];
  return db.select(query, values);
}

function orNull(text: string | null | undefined): string | null {
  return text === undefined || text === null || text === "" ? null : text;
}

function jsonOrNull(value: unknown): string | null {
  return value === undefined || value === null ? null : JSON.stringify(value);
}

function textOf(value: SqlValue | undefined): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function numberOf(value: SqlValue | undefined): number | undefined {
  return typeof value === "number" ? value : undefined;
}

/** Parses a JSON column; NULL reads as undefined, broken JSON throws. */
function parsed<T>(value: SqlValue | undefined): T | undefined {
  // The column holds what this module wrote from a record of type T.
  return typeof value === "string" ? (JSON.parse(value) as T) : undefined;
}

function defined<T extends object>(record: T): T {
  for (const key of Object.keys(record) as (keyof T)[]) if (record[key] === undefined) delete record[key];
  return record;
}

// ---------------------------------------------------------------------------
// Channels

const CHANNEL_INSERT = `INSERT OR REPLACE INTO cached_channels (id, type, name, description, avatar_url, owner_id,
   members_json, last_message_json, last_message_at, unread_count, pinned_at, created_at, updated_at)`;
const CHANNEL_COLUMNS = 13;

// The members and the last message bind as objects: the store writes their
// JSON text on its own thread, so a list of thousands of channels is not
// turned into text twice on the page's.
function channelRow(channel: ChannelToCache): SqlBindValue[] {
  return [
    channel.id,
    channel.type,
    orNull(channel.name),
    orNull(channel.description),
    orNull(channel.avatar_url),
    channel.owner_id,
    channel.members ?? [],
    channel.last_message ?? null,
    channel.last_message?.created_at ?? null,
    channel.unread_count ?? 0,
    null,
    channel.created_at,
    null,
  ];
}

export async function insertCachedChannels(channels: readonly ChannelToCache[]): Promise<void> {
  if (channels.length === 0) return;
  await cacheBatch(batchedInserts(CHANNEL_INSERT, CHANNEL_COLUMNS, channels.map(channelRow)));
}

const channelReplaces = newestWins();

/**
 * The cached list becomes exactly `channels`, in one transaction: two
 * replaces never mix their rows, and the newest asked for is the one kept.
 */
export function replaceCachedChannels(channels: readonly ChannelToCache[]): Promise<void> {
  const statements = [
    { query: "DELETE FROM cached_channels" },
    ...batchedInserts(CHANNEL_INSERT, CHANNEL_COLUMNS, channels.map(channelRow)),
  ];
  return channelReplaces(() => cacheBatch(statements));
}

export async function loadCachedChannels(): Promise<CachedChannel[]> {
  // Channels without a last message sort after all others.
  const rows = await cacheRead("SELECT * FROM cached_channels ORDER BY last_message_at IS NULL, last_message_at DESC");
  return rows.map((row) =>
    defined<CachedChannel>({
      id: textOf(row.id) ?? "",
      type: textOf(row.type) ?? "",
      name: textOf(row.name) ?? "",
      description: textOf(row.description),
      avatar_url: textOf(row.avatar_url),
      owner_id: textOf(row.owner_id) ?? "",
      members: parsed<ChannelMember[]>(row.members_json) ?? [],
      last_message: parsed<MessageToCache>(row.last_message_json),
      unread_count: numberOf(row.unread_count) ?? 0,
      created_at: textOf(row.created_at) ?? "",
    }),
  );
}

export async function deleteCachedChannel(channelId: string): Promise<void> {
  await cacheWrite("DELETE FROM cached_channels WHERE id = $1", [channelId]);
  await cacheWrite("DELETE FROM cached_messages WHERE channel_id = $1", [channelId]);
}

// ---------------------------------------------------------------------------
// Messages

export async function saveCachedMessages(messages: readonly MessageToCache[]): Promise<void> {
  for (const message of messages) {
    await cacheWrite(
      `INSERT OR REPLACE INTO cached_messages (id, channel_id, sender_id, sender_json, type, content, attachments_json,
         metadata_json, reply_to_id, reply_to_json, reactions_json, created_at, updated_at)
       VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)`,
      [
        message.id,
        message.channel_id,
        message.sender_id,
        jsonOrNull(message.sender),
        message.type,
        message.content ?? "",
        jsonOrNull(message.attachments),
        jsonOrNull(message.metadata),
        orNull(message.reply_to_id),
        jsonOrNull(message.reply_to),
        jsonOrNull(message.reactions),
        message.created_at,
        orNull(message.updated_at),
      ],
    );
  }
}

export async function loadCachedMessages(channelId: string, limit = 50): Promise<CachedMessage[]> {
  const rows = await cacheRead(
    "SELECT * FROM cached_messages WHERE channel_id = $1 ORDER BY created_at DESC LIMIT $2",
    [channelId, limit],
  );
  return rows.reverse().map((row) =>
    defined<CachedMessage>({
      id: textOf(row.id) ?? "",
      channel_id: textOf(row.channel_id) ?? "",
      sender_id: textOf(row.sender_id) ?? "",
      sender: parsed<User>(row.sender_json),
      type: textOf(row.type) ?? "",
      content: textOf(row.content) ?? "",
      attachments: parsed<Message["attachments"]>(row.attachments_json),
      metadata: parsed<Message["metadata"]>(row.metadata_json),
      reply_to_id: textOf(row.reply_to_id),
      reply_to: parsed<Message>(row.reply_to_json),
      reactions: parsed<Message["reactions"]>(row.reactions_json),
      created_at: textOf(row.created_at) ?? "",
      updated_at: textOf(row.updated_at),
    }),
  );
}

export async function deleteCachedMessage(messageId: string): Promise<void> {
  await cacheWrite("DELETE FROM cached_messages WHERE id = $1", [messageId]);
}

// ---------------------------------------------------------------------------
// Friends

export async function replaceCachedFriends(friends: readonly FriendToCache[]): Promise<void> {
  // An empty answer is more likely a failed load than no friends at all.
  if (friends.length === 0) return;
  await cacheWrite("DELETE FROM cached_friends");
  for (const friend of friends) {
    await cacheWrite(
      `INSERT OR REPLACE INTO cached_friends (id, email, nickname, username, avatar_url, status_message, status, created_at)
       VALUES ($1, $2, $3, $4, $5, $6, $7, $8)`,
      [
        friend.id,
        friend.email,
        friend.nickname,
        orNull(friend.username),
        orNull(friend.avatar_url),
        orNull(friend.status_message),
        friend.status ?? "active",
        friend.created_at ?? new Date().toISOString(),
      ],
    );
  }
}

export async function loadCachedFriends(): Promise<CachedFriend[]> {
  const rows = await cacheRead("SELECT * FROM cached_friends ORDER BY nickname ASC");
  return rows.map((row) =>
    defined<CachedFriend>({
      id: textOf(row.id) ?? "",
      email: textOf(row.email) ?? "",
      nickname: textOf(row.nickname) ?? "",
      username: textOf(row.username),
      avatar_url: textOf(row.avatar_url),
      status_message: textOf(row.status_message),
      status: textOf(row.status) ?? "active",
      created_at: textOf(row.created_at) ?? "",
      provider: "",
      has_password: false,
    }),
  );
}

// ---------------------------------------------------------------------------
// Pending sends

export async function savePendingMessage(pending: CachedPendingSend): Promise<void> {
  await cacheWrite(
    `INSERT OR REPLACE INTO pending_messages (client_msg_id, channel_id, sender_id, type, status, error, sources_json,
       multipart_json, preview_data_url, preview_w, preview_h, created_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)`,
    [
      pending.clientMsgId,
      pending.channelId,
      pending.senderId,
      pending.type,
      pending.status,
      orNull(pending.error),
      JSON.stringify(pending.sources),
      jsonOrNull(pending.multipart),
      orNull(pending.previewDataUrl),
      pending.previewWidth ?? null,
      pending.previewHeight ?? null,
      pending.createdAt,
    ],
  );
}

export async function loadPendingMessages(): Promise<CachedPendingSend[]> {
  const rows = await cacheRead("SELECT * FROM pending_messages ORDER BY created_at ASC");
  const pending: CachedPendingSend[] = [];
  for (const row of rows) {
    try {
      pending.push(
        defined<CachedPendingSend>({
          clientMsgId: textOf(row.client_msg_id) ?? "",
          channelId: textOf(row.channel_id) ?? "",
          senderId: textOf(row.sender_id) ?? "",
          type: textOf(row.type) ?? "",
          status: textOf(row.status) ?? "",
          error: textOf(row.error),
          sources: parsed<JsonValue>(row.sources_json) ?? null,
          multipart: parsed<JsonValue>(row.multipart_json),
          previewDataUrl: textOf(row.preview_data_url),
          previewWidth: numberOf(row.preview_w),
          previewHeight: numberOf(row.preview_h),
          createdAt: textOf(row.created_at) ?? "",
        }),
      );
    } catch {
      // One row that cannot be read must not keep the others from coming back.
      console.error("[DB] unreadable pending send row:", textOf(row.client_msg_id));
    }
  }
  return pending;
}

export async function deletePendingMessage(clientMsgId: string): Promise<void> {
  await cacheWrite("DELETE FROM pending_messages WHERE client_msg_id = $1", [clientMsgId]);
}

// ---------------------------------------------------------------------------
// Workspaces

const tenantReplaces = newestWins();

/** Like the channel replace: one transaction, the newest kept. */
export function replaceCachedTenants(tenants: readonly Tenant[]): Promise<void> {
  const rows = tenants.map((tenant, index): SqlBindValue[] => [tenant.id, JSON.stringify(tenant), index]);
  const statements = [
    { query: "DELETE FROM cached_tenants" },
    ...batchedInserts("INSERT OR REPLACE INTO cached_tenants (id, json, sort_order)", 3, rows),
  ];
  return tenantReplaces(() => cacheBatch(statements));
}

export async function loadCachedTenants(): Promise<Tenant[]> {
  const rows = await cacheRead("SELECT json FROM cached_tenants ORDER BY sort_order ASC");
  const tenants: Tenant[] = [];
  for (const row of rows) {
    try {
      const tenant = parsed<Tenant>(row.json);
      if (tenant !== undefined) tenants.push(tenant);
    } catch {
      // A row that cannot be read is left out; the next load rewrites it.
    }
  }
  return tenants;
}

// ---------------------------------------------------------------------------
// All of it

export interface ClearCacheOptions {
  /**
   * Keeps the sends the server has not confirmed. Clearing the cache from
   * the settings promises only cached messages and channel data: the outbox
   * holds what the user wrote and nothing else has, and its sends are still
   * running in the page. Sign-out and account deletion empty it too.
   */
  keepPendingSends?: boolean;
}

export async function clearLocalCache(options: ClearCacheOptions = {}): Promise<void> {
  for (const table of ["cached_messages", "cached_channels", "cached_friends", "pending_messages", "cached_tenants"]) {
    if (table === "pending_messages" && options.keepPendingSends === true) continue;
    await cacheWrite(`DELETE FROM ${table}`);
  }
}

function ownerStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/**
 * Hands the cache to `userId` before their session reads it: rows left by
 * another account (after a forced sign-out, which keeps the cache) are
 * removed first. The owner is remembered across runs.
 *
 * Never fails: the session does not depend on its cache. When the other
 * account's rows cannot be removed, the cache is off for this run (as after
 * a failed open), so they are never shown, and the owner stays unchanged, so
 * the next start tries again before it reads anything. With the cache off
 * nothing is looked at, and nothing is recorded either.
 */
export async function claimLocalCache(userId: string): Promise<void> {
  if (db === null) return;
  const storage = ownerStorage();
  const owner = storage?.getItem(CACHE_OWNER_KEY) ?? null;
  if (owner === userId) return;
  try {
    await clearLocalCache();
  } catch (error) {
    console.error("[DB] another account's cached rows could not be removed; the cache is off for this run:", error);
    db = null;
    return;
  }
  try {
    storage?.setItem(CACHE_OWNER_KEY, userId);
  } catch (error) {
    console.warn("[DB] the cache's owner could not be stored:", error);
  }
}
