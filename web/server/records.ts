// The server's records of accounts, workspaces, conversations and messages,
// as the front-end holds them after reading: snake_case keys exactly as the
// server spells them, lists always present, switches and optional texts
// filled in, times in the canonical UTC form. Calls, meetings, boards and
// open chat are in featureRecords.ts.
//
// Everything from the server goes through one of the normalize functions
// below before a screen, a store or the cache sees it. They take any value,
// never throw, and answer null for a record that has nothing to hold on to
// (most often: no id).
import {
  isObject,
  objectOrEmpty,
  readBool,
  readId,
  readIdentified,
  readIdList,
  readList,
  readNumber,
  readOptionalNumber,
  readOptionalText,
  readOptionalTime,
  readRequiredText,
  readText,
  readTextOrNull,
  readTime,
  readTimeOrNull,
  readTrue,
  type IsoTime,
  type Uuid,
} from "./jsonRead";
import { normalizeMessageMetadata, type MessageMetadata } from "./messageMetadata";
import { ListValues } from "./listValues";
import { UserSnapshots } from "./userSnapshots";

export type { IsoTime, Uuid } from "./jsonRead";
export * from "./messageMetadata";

/**
 * A record as it may arrive from the server: the same keys, any of them left
 * out, at any depth. The type of what the server sends in results and pushes;
 * the normalize functions turn it into the full record.
 */
export type Wire<T> = T extends readonly (infer E)[]
  ? Wire<E>[]
  : T extends object
    ? { [K in keyof T]?: Wire<T[K]> }
    : T;

/** The id of the user's personal workspace (contacts, direct chats, open chat). */
export const PERSONAL_TENANT_ID = "00000000-0000-0000-0000-000000000001";

// ---------------------------------------------------------------------------
// Accounts

export interface User {
  id: Uuid;
  email: string;
  nickname: string;
  /** 3 to 20 characters of a-z, 0-9, "." and "_". */
  username: string;
  avatar_url: string | null;
  status_message: string;
  /** Account state; "active" when the server leaves it out. */
  status: string;
  /** "system" marks a system account. */
  provider: string;
  official: boolean;
  has_password: boolean;
  phone_number: string;
  phone_verified_at: IsoTime | null;
  /** The composer offers sending images in original quality unless this is false. */
  can_send_original: boolean;
  /** "" on the snapshots that leave it out. */
  created_at: IsoTime;
  /** Only on the signed-in user. */
  settings?: UserSettings;
}

export interface UserSettings {
  /** Master switch: false silences every kind of notification. */
  notifications_enabled: boolean;
  notif_chat: boolean;
  notif_board_article: boolean;
  notif_board_comment: boolean;
  show_typing_indicator: boolean;
  allow_non_friend_messages: boolean;
  my_bubble_color: string;
  other_bubble_color: string;
  font_scale?: number;
  chat_background?: ChatBackground;
}

/** The boolean switches of the user's settings: each counts as true when absent. */
export const USER_SETTING_SWITCHES = [
  "notifications_enabled",
  "notif_chat",
  "notif_board_article",
  "notif_board_comment",
  "show_typing_indicator",
  "allow_non_friend_messages",
] as const satisfies readonly (keyof UserSettings)[];

export type ChatBackgroundType = "none" | "auto" | "preset" | "image";

export interface ChatBackground {
  type: ChatBackgroundType;
  /** True for "none" and "auto", false otherwise. */
  use_default: boolean;
  /** Only for "preset". */
  preset?: string;
  /** Storage path; only for "image". */
  image_url?: string;
}

export interface LoginResult {
  /** A JWT whose payload member `exp` is the expiry in seconds since 1970. */
  access_token: string;
  refresh_token: string;
  expires_in: number;
  user: User | null;
}

// ---------------------------------------------------------------------------
// Workspaces

/** A workspace as the server sends it. */
export interface TenantRecord {
  id: Uuid;
  name: string;
  description: string;
  slug: string;
  /** "business" for a team workspace; anything else is personal. */
  type: string;
  /** "owner", "admin" or another value (a teammate). */
  my_role: string;
  owner_id: Uuid;
  owner_name: string;
  unread_count: number;
}

/** A workspace with the flags the client adds to every one it loads. */
export interface Tenant extends TenantRecord {
  is_default: boolean;
  is_business: boolean;
  is_admin: boolean;
}

export interface TenantMember {
  user_id: Uuid;
  /** "owner", "admin" or another value (a teammate). */
  role: string;
  user: User | null;
}

export interface BlockedUser {
  user_id: Uuid;
  nickname: string;
  avatar_url: string | null;
}

// ---------------------------------------------------------------------------
// Conversations

/** The channel types the server knows; `Channel.type` may carry others. */
export type ChannelType = "self" | "direct" | "group" | "public";

export type ChannelNotification = "all" | "none";

export interface Channel {
  id: Uuid;
  type: string;
  /** "" for an untitled group. */
  name: string;
  description: string;
  avatar_url: string | null;
  owner_id: Uuid;
  members: ChannelMember[];
  last_message: Message | null;
  unread_count: number;
  created_at: IsoTime;
  settings: ChannelSettings;
  my_settings: ChannelMySettings;
  /** Direct channels: "left" or "deleted"; "" otherwise. */
  peer_status: string;
  /** Direct channels whose peer left: the departed peer. */
  peer: User | null;
  member_count: number;
  is_member: boolean;
}

export interface ChannelSettings {
  /** Marks a bot conversation. */
  bot: boolean;
  [key: string]: unknown;
}

export interface ChannelMySettings {
  pinned_at: IsoTime | null;
  show_typing_indicator: boolean;
  /** "none" = muted. */
  notification: ChannelNotification;
}

export type ChannelRole = "admin" | "member";

export interface ChannelMember {
  user_id: Uuid;
  /** Channel-specific name, preferred to the user's nickname; "" when none. */
  nickname: string;
  /** Channel-specific photo, preferred to the user's. */
  avatar_url: string | null;
  user: User | null;
  role: ChannelRole;
  notification: ChannelNotification;
  last_read_at: IsoTime | null;
  pinned_at: IsoTime | null;
}

// ---------------------------------------------------------------------------
// Messages

/** The message types the server knows; `Message.type` may carry others, shown plainly. */
export type MessageType =
  "text" | "image" | "video" | "file" | "audio" | "album" | "sticker" | "poll" | "checklist" | "system" | "e2e";

export interface Message {
  id: Uuid;
  channel_id: Uuid;
  sender_id: Uuid;
  sender: User | null;
  type: string;
  /** Text body; caption for media; the sticker's emoji for stickers. */
  content: string;
  attachments: Attachment[];
  /** Null when the message carries none. */
  metadata: MessageMetadata | null;
  reply_to_id: Uuid | null;
  /** Snapshot of the quoted message (its own quote is not kept). */
  reply_to: Message | null;
  reactions: Reaction[];
  is_starred: boolean;
  created_at: IsoTime;
  /** Present and unlike `created_at`: the message was edited. */
  updated_at?: IsoTime;
  /** The sender's own id for the send, echoed on "message.new". */
  client_msg_id?: Uuid;
}

export type AttachmentType = "image" | "video" | "file" | "audio";

export interface Attachment {
  id: Uuid;
  type: string;
  mime_type: string;
  /** A storage path or an absolute URL. */
  original_url: string;
  /** A still of a video; "" when none. */
  thumbnail_url: string;
  filename: string;
  size: number;
  width?: number;
  height?: number;
  duration?: number;
}

/** One element of `files` when sending (written by the client only). */
export interface OutgoingFile {
  /** Storage path returned by the upload. */
  url: string;
  file_name: string;
  width: number;
  height: number;
  file_size: number;
  thumbnail_url?: string;
  duration?: number;
}

export interface Reaction {
  emoji: string;
  /** 0 is not shown. */
  count: number;
  user_ids: Uuid[];
}

export interface StarTag {
  id: Uuid;
  name: string;
  count: number;
}

export interface StarredMessage extends Message {
  tags: StarTag[];
}

export interface ScheduledMessage {
  id: Uuid;
  type: string;
  content: string;
  scheduled_at: IsoTime;
}

export interface TombstonePage {
  message_ids: Uuid[];
  /** Opaque cursor for the next call. */
  next_since: string;
  has_more: boolean;
}

export interface StickerPack {
  id: Uuid;
  name: string;
  thumbnail_url: string;
  author: string;
  is_free: boolean;
  /** Only in getMyStickers. */
  stickers: Sticker[];
}

export interface Sticker {
  id: Uuid;
  pack_id: Uuid;
  /** Storage path. */
  image_url: string;
  /** Sent as the message content. */
  emoji: string;
  width?: number;
  height?: number;
}

// ---------------------------------------------------------------------------
// Normalising: accounts

export function normalizeUser(raw: unknown): User | null {
  return readUser(raw, undefined);
}

/** A person of a list, such as the friends: see `ListReading`. */
export function normalizeListedUser(raw: unknown, list: ListReading): User | null {
  return readUser(raw, list);
}

function readUser(raw: unknown, list: ListReading | undefined): User | null {
  return readIdentified<User>(raw, (source, id) => {
    const user: User = {
      id,
      email: readText(source.email),
      nickname: readText(source.nickname),
      username: readText(source.username),
      avatar_url: readTextOrNull(source.avatar_url),
      status_message: readText(source.status_message),
      status: sharedText(readText(source.status) || "active", list),
      provider: sharedText(readText(source.provider), list),
      official: readTrue(source.official),
      has_password: readTrue(source.has_password),
      phone_number: readText(source.phone_number),
      phone_verified_at: readTimeOrNull(source.phone_verified_at),
      can_send_original: readBool(source.can_send_original, true),
      created_at: readTime(source.created_at),
    };
    if (isObject(source.settings))
      user.settings = sharedRecord("user settings", source.settings, normalizeUserSettings, list);
    return user;
  });
}

/**
 * What the records of one list share as they are read: the people met in it
 * (userSnapshots.ts) and its repeated values (listValues.ts).
 */
export interface ListReading {
  readonly people: UserSnapshots<User | null>;
  readonly values: ListValues;
}

export function listReading(): ListReading {
  return { people: new UserSnapshots<User | null>(), values: new ListValues() };
}

/** `text`, or the equal one read before in the same list. */
function sharedText(text: string, list: ListReading | undefined): string {
  return list === undefined ? text : list.values.text(text);
}

/** `read(raw)`, or the record read before in the same list from a value of this kind with the same JSON. */
function sharedRecord<T extends object>(
  kind: string,
  raw: unknown,
  read: (raw: unknown) => T,
  list: ListReading | undefined,
): T {
  return list === undefined ? read(raw) : list.values.record(kind, raw, read);
}

/**
 * A snapshot embedded in another record, with the owner's id standing in
 * when it has none; with `list`, the record of an equal snapshot read
 * before.
 */
function snapshotUser(raw: unknown, fallbackId: unknown, list?: ListReading): User | null {
  if (!isObject(raw)) return null;
  const ownId = readId(raw.id);
  const source = ownId === null ? { ...raw, id: fallbackId } : raw;
  const id = ownId ?? readId(fallbackId);
  if (list === undefined || id === null) return normalizeUser(source);
  const known = list.people.find(id, source);
  if (known !== undefined) return known;
  const user = normalizeUser(source);
  list.people.keep(id, source, user);
  return user;
}

export function normalizeUserSettings(raw: unknown): UserSettings {
  const source = objectOrEmpty(raw);
  const settings: UserSettings = {
    notifications_enabled: readBool(source.notifications_enabled, true),
    notif_chat: readBool(source.notif_chat, true),
    notif_board_article: readBool(source.notif_board_article, true),
    notif_board_comment: readBool(source.notif_board_comment, true),
    show_typing_indicator: readBool(source.show_typing_indicator, true),
    allow_non_friend_messages: readBool(source.allow_non_friend_messages, true),
    my_bubble_color: readText(source.my_bubble_color) || "blue",
    other_bubble_color: readText(source.other_bubble_color) || "gray",
  };
  const fontScale = readOptionalNumber(source.font_scale);
  if (fontScale !== undefined) settings.font_scale = fontScale;
  const background = normalizeChatBackground(source.chat_background);
  if (background !== null) settings.chat_background = background;
  return settings;
}

const CHAT_BACKGROUND_TYPES: readonly string[] = ["none", "auto", "preset", "image"] satisfies ChatBackgroundType[];

function isChatBackgroundType(value: unknown): value is ChatBackgroundType {
  return typeof value === "string" && CHAT_BACKGROUND_TYPES.includes(value);
}

/** Null for a background of no known type. */
export function normalizeChatBackground(raw: unknown): ChatBackground | null {
  if (!isObject(raw) || !isChatBackgroundType(raw.type)) return null;
  const type = raw.type;
  const background: ChatBackground = {
    type,
    use_default: readBool(raw.use_default, type === "none" || type === "auto"),
  };
  const preset = readOptionalText(raw.preset);
  if (type === "preset" && preset !== undefined) background.preset = preset;
  const imageUrl = readOptionalText(raw.image_url);
  if (type === "image" && imageUrl !== undefined) background.image_url = imageUrl;
  return background;
}

/** Null without an access token. */
export function normalizeLoginResult(raw: unknown): LoginResult | null {
  if (!isObject(raw)) return null;
  const accessToken = readRequiredText(raw.access_token);
  if (accessToken === null) return null;
  return {
    access_token: accessToken,
    refresh_token: readText(raw.refresh_token),
    expires_in: readNumber(raw.expires_in),
    user: normalizeUser(raw.user),
  };
}

// ---------------------------------------------------------------------------
// Normalising: workspaces

/** The workspace with the client flags `is_default`, `is_business` and `is_admin`. */
export function normalizeTenant(raw: unknown): Tenant | null {
  return readIdentified<Tenant>(raw, (source, id) => {
    const type = readText(source.type);
    const myRole = readText(source.my_role);
    return {
      id,
      name: readText(source.name),
      description: readText(source.description),
      slug: readText(source.slug),
      type,
      my_role: myRole,
      owner_id: readText(source.owner_id),
      owner_name: readText(source.owner_name),
      unread_count: readNumber(source.unread_count),
      is_default: id === PERSONAL_TENANT_ID,
      is_business: type === "business",
      is_admin: myRole === "admin" || myRole === "owner",
    };
  });
}

export function normalizeTenantMember(raw: unknown): TenantMember | null {
  if (!isObject(raw)) return null;
  const userId = readId(raw.user_id) ?? (isObject(raw.user) ? readId(raw.user.id) : null);
  if (userId === null) return null;
  return { user_id: userId, role: readText(raw.role), user: snapshotUser(raw.user, userId) };
}

export function normalizeBlockedUser(raw: unknown): BlockedUser | null {
  if (!isObject(raw)) return null;
  const userId = readId(raw.user_id);
  if (userId === null) return null;
  return { user_id: userId, nickname: readText(raw.nickname), avatar_url: readTextOrNull(raw.avatar_url) };
}

// ---------------------------------------------------------------------------
// Normalising: conversations

export function normalizeChannel(raw: unknown): Channel | null {
  return readChannel(raw, undefined);
}

/** A channel of a list read with one `ListReading`: equal people, ids and small records in the list are one each. */
export function normalizeListedChannel(raw: unknown, list: ListReading): Channel | null {
  return readChannel(raw, list);
}

function readChannel(raw: unknown, list: ListReading | undefined): Channel | null {
  return readIdentified<Channel>(raw, (source, id) => {
    return {
      // Shared so that the last message's channel_id is this same string.
      id: sharedText(id, list),
      type: sharedText(readText(source.type), list),
      name: readText(source.name),
      description: readText(source.description),
      avatar_url: readTextOrNull(source.avatar_url),
      owner_id: sharedText(readText(source.owner_id), list),
      members: readList(source.members, (member) => readChannelMember(member, list)),
      last_message: readMessage(source.last_message, true, list),
      unread_count: readNumber(source.unread_count),
      created_at: readTime(source.created_at),
      settings: sharedRecord("channel settings", source.settings, readChannelSettings, list),
      my_settings: sharedRecord("my channel settings", source.my_settings, normalizeChannelMySettings, list),
      peer_status: readText(source.peer_status),
      peer: normalizeUser(source.peer),
      member_count: readNumber(source.member_count),
      is_member: readTrue(source.is_member),
    };
  });
}

function readChannelSettings(raw: unknown): ChannelSettings {
  const settings = objectOrEmpty(raw);
  return { ...settings, bot: readTrue(settings.bot) };
}

/** "none" mutes; every other value reads as "all". */
function readChannelNotification(value: unknown): ChannelNotification {
  return value === "none" ? "none" : "all";
}

export function normalizeChannelMySettings(raw: unknown): ChannelMySettings {
  const source = objectOrEmpty(raw);
  return {
    pinned_at: readTimeOrNull(source.pinned_at),
    show_typing_indicator: readBool(source.show_typing_indicator, true),
    notification: readChannelNotification(source.notification),
  };
}

export function normalizeChannelMember(raw: unknown): ChannelMember | null {
  return readChannelMember(raw, undefined);
}

function readChannelMember(raw: unknown, list: ListReading | undefined): ChannelMember | null {
  if (!isObject(raw)) return null;
  const userId = readId(raw.user_id) ?? (isObject(raw.user) ? readId(raw.user.id) : null);
  if (userId === null) return null;
  return {
    user_id: sharedText(userId, list),
    nickname: sharedText(readText(raw.nickname), list),
    avatar_url: readTextOrNull(raw.avatar_url),
    user: snapshotUser(raw.user, userId, list),
    // The owner is the channel's owner_id; a member is an admin or not.
    role: raw.role === "admin" ? "admin" : "member",
    notification: readChannelNotification(raw.notification),
    last_read_at: readTimeOrNull(raw.last_read_at),
    pinned_at: readTimeOrNull(raw.pinned_at),
  };
}

// ---------------------------------------------------------------------------
// Normalising: messages

export function normalizeMessage(raw: unknown): Message | null {
  return readMessage(raw, true);
}

export function normalizeStarredMessage(raw: unknown): StarredMessage | null {
  const message = normalizeMessage(raw);
  if (message === null || !isObject(raw)) return null;
  return { ...message, tags: readList(raw.tags, normalizeStarTag) };
}

// A quoted snapshot keeps no quote of its own: the screens show one level,
// and a chain of quotes from the server must not recurse without end.
function readMessage(raw: unknown, withQuote: boolean, list?: ListReading): Message | null {
  return readIdentified<Message>(raw, (source, id) => {
    const type = sharedText(readText(source.type), list);
    const senderId = sharedText(readText(source.sender_id), list);
    const message: Message = {
      id,
      channel_id: sharedText(readText(source.channel_id), list),
      sender_id: senderId,
      sender: snapshotUser(source.sender, senderId, list),
      type,
      content: readText(source.content),
      attachments: readList(source.attachments, normalizeAttachment),
      metadata: normalizeMessageMetadata(type, source.metadata),
      reply_to_id: readId(source.reply_to_id),
      reply_to: withQuote ? readMessage(source.reply_to, false, list) : null,
      reactions: readList(source.reactions, normalizeReaction),
      is_starred: readTrue(source.is_starred),
      created_at: readTime(source.created_at),
    };
    const updatedAt = readOptionalTime(source.updated_at);
    if (updatedAt !== undefined) message.updated_at = updatedAt;
    const clientMsgId = readId(source.client_msg_id);
    if (clientMsgId !== null) message.client_msg_id = clientMsgId;
    return message;
  });
}

/** Null for an attachment without an address (there is nothing to show or fetch). */
export function normalizeAttachment(raw: unknown): Attachment | null {
  if (!isObject(raw)) return null;
  const originalUrl = readRequiredText(raw.original_url);
  if (originalUrl === null) return null;
  const attachment: Attachment = {
    id: readText(raw.id),
    type: readText(raw.type),
    mime_type: readText(raw.mime_type),
    original_url: originalUrl,
    thumbnail_url: readText(raw.thumbnail_url),
    filename: readText(raw.filename),
    size: readNumber(raw.size),
  };
  const width = readOptionalNumber(raw.width);
  const height = readOptionalNumber(raw.height);
  const duration = readOptionalNumber(raw.duration);
  if (width !== undefined) attachment.width = width;
  if (height !== undefined) attachment.height = height;
  if (duration !== undefined) attachment.duration = duration;
  return attachment;
}

/** Null without an emoji. */
export function normalizeReaction(raw: unknown): Reaction | null {
  if (!isObject(raw)) return null;
  const emoji = readRequiredText(raw.emoji);
  if (emoji === null) return null;
  return { emoji, count: readNumber(raw.count), user_ids: readIdList(raw.user_ids) };
}

export function normalizeStarTag(raw: unknown): StarTag | null {
  return readIdentified<StarTag>(raw, (source, id) => {
    return { id, name: readText(source.name), count: readNumber(source.count) };
  });
}

export function normalizeScheduledMessage(raw: unknown): ScheduledMessage | null {
  return readIdentified<ScheduledMessage>(raw, (source, id) => {
    return {
      id,
      type: readText(source.type) || "text",
      content: readText(source.content),
      scheduled_at: readTime(source.scheduled_at),
    };
  });
}

/** Anything unreadable is an empty last page, so paging stops. */
export function normalizeTombstonePage(raw: unknown): TombstonePage {
  const source = objectOrEmpty(raw);
  return {
    message_ids: readIdList(source.message_ids),
    next_since: readText(source.next_since),
    has_more: readTrue(source.has_more),
  };
}

export function normalizeStickerPack(raw: unknown): StickerPack | null {
  return readIdentified<StickerPack>(raw, (source, id) => {
    return {
      id,
      name: readText(source.name),
      thumbnail_url: readText(source.thumbnail_url),
      author: readText(source.author),
      is_free: readTrue(source.is_free),
      stickers: readList(source.stickers, (sticker) => normalizeSticker(sticker, id)),
    };
  });
}

/** `packId` stands in for a sticker listed inside its pack without its own pack_id. */
export function normalizeSticker(raw: unknown, packId = ""): Sticker | null {
  return readIdentified<Sticker>(raw, (source, id) => {
    const sticker: Sticker = {
      id,
      pack_id: readText(source.pack_id) || packId,
      image_url: readText(source.image_url),
      emoji: readText(source.emoji),
    };
    const width = readOptionalNumber(source.width);
    const height = readOptionalNumber(source.height);
    if (width !== undefined) sticker.width = width;
    if (height !== undefined) sticker.height = height;
    return sticker;
  });
}
