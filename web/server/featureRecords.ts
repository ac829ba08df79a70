// The server's records of calls and meetings, boards and open chat, held and
// normalised on the same terms as the records in records.ts.
import {
  isObject,
  objectOrEmpty,
  readBool,
  readId,
  readIdentified,
  readList,
  readNumber,
  readOptionalNumber,
  readOptionalText,
  readOptionalTime,
  readRequiredText,
  readText,
  readTextList,
  readTextOrNull,
  readTime,
  readTrue,
  type IsoTime,
  type Uuid,
} from "./jsonRead";
import { normalizeMessageMetadata, normalizeStickerMetadata, type MessageMetadata } from "./messageMetadata";
import {
  normalizeAttachment,
  normalizeReaction,
  normalizeUser,
  type Attachment,
  type Reaction,
  type User,
} from "./records";

// ---------------------------------------------------------------------------
// Calls and meetings

export interface CallLog {
  id: Uuid;
  /** Equal to the user's id: an outgoing call. */
  caller_id: Uuid;
  caller: User | null;
  callee: User | null;
  /** "video", anything else is voice. */
  call_type: string;
  /** Absent on an incoming call: a missed call. */
  connected_at?: IsoTime;
  duration_seconds: number;
  ended_at: IsoTime;
}

/**
 * An entry of listMeetings. Live entries carry `source`, `host_name` and
 * `participant_count`; recent entries `other_names`, `duration_seconds`,
 * `ended_at` and `created_at`. Members an entry lacks read as empty or 0.
 */
export interface MeetingSummary {
  id: Uuid;
  title: string;
  /** "invited": the user was invited. */
  source: string;
  host_name: string;
  participant_count: number;
  other_names: string;
  duration_seconds: number;
  ended_at: IsoTime;
  /** Stands in when `ended_at` is missing. */
  created_at: IsoTime;
}

export interface Meeting {
  id: Uuid;
  title: string;
  code: string;
  /** The code as shown and copied. */
  code_display: string;
  host_id: Uuid;
  tenant_id: Uuid;
  created_at: IsoTime;
  max_participants: number;
  /** Media tracks each participant publishes ("mic", "cam"). */
  track_names: string[];
  participants: MeetingParticipant[];
  /** Waiting for admission (sent to the host only). */
  pending: MeetingParticipant[];
  ice_servers: IceServer[];
}

export interface MeetingParticipant {
  id: Uuid;
  display_name: string;
  avatar_url: string | null;
  /** Joined without an account. */
  guest: boolean;
  /** The media session whose tracks can be pulled; "" before publishing. */
  session_id: string;
  mic_on: boolean;
  cam_on: boolean;
}

export interface IceServer {
  /** Never empty: entries without urls are dropped. */
  urls: string[];
  username?: string;
  /** Only together with a username. */
  credential?: string;
}

export function normalizeCallLog(raw: unknown): CallLog | null {
  return readIdentified<CallLog>(raw, (source, id) => {
    const log: CallLog = {
      id,
      caller_id: readText(source.caller_id),
      caller: normalizeUser(source.caller),
      callee: normalizeUser(source.callee),
      call_type: readText(source.call_type),
      duration_seconds: readNumber(source.duration_seconds),
      ended_at: readTime(source.ended_at),
    };
    const connectedAt = readOptionalTime(source.connected_at);
    if (connectedAt !== undefined) log.connected_at = connectedAt;
    return log;
  });
}

export function normalizeMeetingSummary(raw: unknown): MeetingSummary | null {
  return readIdentified<MeetingSummary>(raw, (source, id) => {
    return {
      id,
      title: readText(source.title),
      source: readText(source.source),
      host_name: readText(source.host_name),
      participant_count: readNumber(source.participant_count),
      other_names: readText(source.other_names),
      duration_seconds: readNumber(source.duration_seconds),
      ended_at: readTime(source.ended_at),
      created_at: readTime(source.created_at),
    };
  });
}

export function normalizeMeeting(raw: unknown): Meeting | null {
  return readIdentified<Meeting>(raw, (source, id) => {
    return {
      id,
      title: readText(source.title),
      code: readText(source.code),
      code_display: readText(source.code_display),
      host_id: readText(source.host_id),
      tenant_id: readText(source.tenant_id),
      created_at: readTime(source.created_at),
      max_participants: readNumber(source.max_participants),
      track_names: readTextList(source.track_names),
      participants: readList(source.participants, normalizeMeetingParticipant),
      pending: readList(source.pending, normalizeMeetingParticipant),
      ice_servers: readList(source.ice_servers, normalizeIceServer),
    };
  });
}

export function normalizeMeetingParticipant(raw: unknown): MeetingParticipant | null {
  return readIdentified<MeetingParticipant>(raw, (source, id) => {
    return {
      id,
      display_name: readText(source.display_name),
      avatar_url: readTextOrNull(source.avatar_url),
      guest: readTrue(source.guest),
      session_id: readText(source.session_id),
      mic_on: readBool(source.mic_on, true),
      cam_on: readBool(source.cam_on, true),
    };
  });
}

/** Null for an entry without urls. A single url text counts as a list of one. */
export function normalizeIceServer(raw: unknown): IceServer | null {
  if (!isObject(raw)) return null;
  const urls = typeof raw.urls === "string" ? readTextList([raw.urls]) : readTextList(raw.urls);
  const usable = urls.filter((url) => url.trim() !== "");
  if (usable.length === 0) return null;
  const server: IceServer = { urls: usable };
  const username = readOptionalText(raw.username);
  const credential = readOptionalText(raw.credential);
  if (username !== undefined) {
    server.username = username;
    if (credential !== undefined) server.credential = credential;
  }
  return server;
}

// ---------------------------------------------------------------------------
// Boards

export interface Board {
  id: Uuid;
  name: string;
  /** The board shown first. */
  is_default: boolean;
  /** The user may manage boards and categories. */
  can_manage: boolean;
  article_count: number;
}

/** Listed in display order. */
export interface BoardCategory {
  id: Uuid;
  name: string;
}

export interface BoardAuthor {
  /** The author's user id. */
  id: Uuid;
  nickname: string;
  article_count: number;
}

export interface BoardPerson {
  nickname: string;
  avatar_url: string | null;
}

export interface Article {
  id: Uuid;
  /** Running number in the board. */
  seq: number;
  title: string;
  content: string;
  /** "" = uncategorised. */
  category_id: Uuid;
  category: { name: string } | null;
  author_id: Uuid;
  author: BoardPerson;
  attachments: ArticleAttachment[];
  comment_count: number;
  created_at: IsoTime;
  /** Only in getBoardArticle. */
  comments: Comment[];
}

export type ArticleAttachmentType = "image" | "document";

/** An attachment as the client writes it with a post or a comment. */
export interface ArticleAttachmentWrite {
  /** Storage path, query removed. */
  url: string;
  type: ArticleAttachmentType;
  filename: string;
  size: number;
  mime_type: string;
  /** 0 for documents. */
  width: number;
  height: number;
  thumbnail_url?: string;
}

/** An attachment as it is read back. */
export interface ArticleAttachment {
  original_url: string;
  type: string;
  mime_type: string;
  filename: string;
  size: number;
  width: number;
  height: number;
  /** "" when none. */
  thumbnail_url: string;
}

export interface Comment {
  id: Uuid;
  /** The comment answered. */
  parent_id?: Uuid;
  content: string;
  author_id: Uuid;
  author: BoardPerson;
  attachments: ArticleAttachment[];
  /** The first image attachment, repeated for simple readers; "" when none. */
  image_url: string;
  image_width?: number;
  image_height?: number;
  created_at: IsoTime;
}

export function normalizeBoard(raw: unknown): Board | null {
  return readIdentified<Board>(raw, (source, id) => {
    return {
      id,
      name: readText(source.name),
      is_default: readTrue(source.is_default),
      can_manage: readTrue(source.can_manage),
      article_count: readNumber(source.article_count),
    };
  });
}

export function normalizeBoardCategory(raw: unknown): BoardCategory | null {
  return readIdentified<BoardCategory>(raw, (source, id) => {
    return { id, name: readText(source.name) };
  });
}

export function normalizeBoardAuthor(raw: unknown): BoardAuthor | null {
  return readIdentified<BoardAuthor>(raw, (source, id) => {
    return { id, nickname: readText(source.nickname), article_count: readNumber(source.article_count) };
  });
}

function readBoardPerson(raw: unknown): BoardPerson {
  const source = objectOrEmpty(raw);
  return { nickname: readText(source.nickname), avatar_url: readTextOrNull(source.avatar_url) };
}

export function normalizeArticle(raw: unknown): Article | null {
  return readIdentified<Article>(raw, (source, id) => {
    return {
      id,
      seq: readNumber(source.seq),
      title: readText(source.title),
      content: readText(source.content),
      category_id: readText(source.category_id),
      category: isObject(source.category) ? { name: readText(source.category.name) } : null,
      author_id: readText(source.author_id),
      author: readBoardPerson(source.author),
      attachments: readList(source.attachments, normalizeArticleAttachment),
      comment_count: readNumber(source.comment_count),
      created_at: readTime(source.created_at),
      comments: readList(source.comments, normalizeComment),
    };
  });
}

/** Null for an attachment without an address. */
export function normalizeArticleAttachment(raw: unknown): ArticleAttachment | null {
  if (!isObject(raw)) return null;
  const originalUrl = readRequiredText(raw.original_url);
  if (originalUrl === null) return null;
  return {
    original_url: originalUrl,
    type: readText(raw.type),
    mime_type: readText(raw.mime_type),
    filename: readText(raw.filename),
    size: readNumber(raw.size),
    width: readNumber(raw.width),
    height: readNumber(raw.height),
    thumbnail_url: readText(raw.thumbnail_url),
  };
}

export function normalizeComment(raw: unknown): Comment | null {
  return readIdentified<Comment>(raw, (source, id) => {
    const comment: Comment = {
      id,
      content: readText(source.content),
      author_id: readText(source.author_id),
      author: readBoardPerson(source.author),
      attachments: readList(source.attachments, normalizeArticleAttachment),
      image_url: readText(source.image_url),
      created_at: readTime(source.created_at),
    };
    const parentId = readId(source.parent_id);
    if (parentId !== null) comment.parent_id = parentId;
    const imageWidth = readOptionalNumber(source.image_width);
    const imageHeight = readOptionalNumber(source.image_height);
    if (imageWidth !== undefined) comment.image_width = imageWidth;
    if (imageHeight !== undefined) comment.image_height = imageHeight;
    return comment;
  });
}

// ---------------------------------------------------------------------------
// Open chat

/** The minimum age the consent check asks for when the server names none. */
export const OPEN_CHAT_DEFAULT_MIN_AGE = 14;

export interface OpenChatStatus {
  /** The user accepted the rules; nothing else loads before. */
  agreed: boolean;
  show_new: boolean;
  min_age: number;
  /** False: creating a room first needs phone verification. */
  phone_verified: boolean;
  requests_off: boolean;
  /** Capacity of a room the user creates (a hint). */
  room_members?: number;
}

export interface OpenChatRoom {
  id: Uuid;
  name: string;
  description: string;
  language: string;
  avatar_url: string | null;
  member_count: number;
  max_members: number;
  owner: { nickname: string };
  official: boolean;
  /** Closed by its owner: readable, no new messages or members. */
  closed: boolean;
  is_member: boolean;
  me: OpenChatMember | null;
  unread_count: number;
}

export interface OpenChatRoomInfo {
  room: OpenChatRoom;
  me: OpenChatMember | null;
  can_join: boolean;
  /** Why the user cannot join; "" when nothing stops them. */
  reason: string;
}

export type OpenChatNotification = "all" | "mention" | "none";

/** A member's profile in one room; every open-chat reference to a person uses `member_id`. */
export interface OpenChatMember {
  member_id: Uuid;
  nickname: string;
  avatar_url: string | null;
  /** Only "owner" is told apart. */
  role: string;
  notification: OpenChatNotification;
}

export interface OpenChatPerson {
  nickname: string;
  avatar_url: string | null;
}

export interface OpenChatDM {
  /** Used as `room_id` in every room method. */
  id: Uuid;
  peer: OpenChatPerson;
  /** The DM has ended. */
  closed: boolean;
  /** The room where the two met. */
  origin: { name: string };
  unread_count: number;
  me: OpenChatMember | null;
}

/** Received requests carry `from`, sent ones `to`. */
export interface OpenChatRequest {
  id: Uuid;
  from: OpenChatPerson | null;
  to: OpenChatPerson | null;
  room: { name: string };
}

export type OpenChatRelationState = "none" | "sent" | "incoming" | "dm";

export interface OpenChatRelation {
  state: OpenChatRelationState;
  /** With "dm"; "" otherwise. */
  dm_id: Uuid;
  /** With "incoming"; "" otherwise. */
  request_id: Uuid;
}

export interface OpenChatBlock {
  /** Used to unblock. */
  id: Uuid;
  nickname: string;
  room_name: string;
}

export interface OpenChatSender {
  /** The sender's member id. */
  id: Uuid;
  nickname: string;
  avatar_url: string | null;
}

/** A room or DM message as the server sends it. */
export interface OpenChatMessageRecord {
  id: Uuid;
  /** The sender's member id. */
  sender_id: Uuid;
  sender: OpenChatSender | null;
  /** "text", "image", "album", "sticker", "poll", "system". */
  type: string;
  content: string;
  /** Stickers: `StickerMetadata` with width and height; polls: `PollMetadata` keyed by member id. */
  metadata: MessageMetadata | null;
  attachments: Attachment[];
  /** `user_ids` hold member ids. */
  reactions: Reaction[];
  /** Snapshot of the quoted message (its own quote is not kept). */
  reply_to: OpenChatMessage | null;
  /** Hidden by a moderator ("admin") or by the room owner ("owner"). */
  moderated_by?: string;
  created_at: IsoTime;
  updated_at?: IsoTime;
}

/** A room or DM message with the members the client adds to its own copies. */
export interface OpenChatMessage extends OpenChatMessageRecord {
  /** Set on a pending photo item to the room id. */
  channel_id?: Uuid;
  /** The user blocked the sender (the message shows as a notice). */
  blocked_sender?: boolean;
  /** The local placeholder of a photo send. */
  pending?: { previews: string[]; progress: number };
}

export function normalizeOpenChatStatus(raw: unknown): OpenChatStatus {
  const source = objectOrEmpty(raw);
  const status: OpenChatStatus = {
    agreed: readTrue(source.agreed),
    show_new: readTrue(source.show_new),
    min_age: readNumber(source.min_age, OPEN_CHAT_DEFAULT_MIN_AGE),
    phone_verified: readTrue(source.phone_verified),
    requests_off: readTrue(source.requests_off),
  };
  const roomMembers = readOptionalNumber(source.room_members);
  if (roomMembers !== undefined) status.room_members = roomMembers;
  return status;
}

export function normalizeOpenChatRoom(raw: unknown): OpenChatRoom | null {
  return readIdentified<OpenChatRoom>(raw, (source, id) => {
    return {
      id,
      name: readText(source.name),
      description: readText(source.description),
      language: readText(source.language),
      avatar_url: readTextOrNull(source.avatar_url),
      member_count: readNumber(source.member_count),
      max_members: readNumber(source.max_members),
      owner: { nickname: readText(objectOrEmpty(source.owner).nickname) },
      official: readTrue(source.official),
      closed: readTrue(source.closed),
      is_member: readTrue(source.is_member),
      me: normalizeOpenChatMember(source.me),
      unread_count: readNumber(source.unread_count),
    };
  });
}

/** Null without a readable room. */
export function normalizeOpenChatRoomInfo(raw: unknown): OpenChatRoomInfo | null {
  if (!isObject(raw)) return null;
  const room = normalizeOpenChatRoom(raw.room);
  if (room === null) return null;
  return {
    room,
    me: normalizeOpenChatMember(raw.me),
    can_join: readTrue(raw.can_join),
    reason: readText(raw.reason),
  };
}

function readOpenChatNotification(value: unknown): OpenChatNotification {
  return value === "mention" || value === "none" ? value : "all";
}

export function normalizeOpenChatMember(raw: unknown): OpenChatMember | null {
  if (!isObject(raw)) return null;
  const memberId = readId(raw.member_id);
  if (memberId === null) return null;
  return {
    member_id: memberId,
    nickname: readText(raw.nickname),
    avatar_url: readTextOrNull(raw.avatar_url),
    role: readText(raw.role),
    notification: readOpenChatNotification(raw.notification),
  };
}

function readOpenChatPerson(raw: unknown): OpenChatPerson {
  const source = objectOrEmpty(raw);
  return { nickname: readText(source.nickname), avatar_url: readTextOrNull(source.avatar_url) };
}

export function normalizeOpenChatDM(raw: unknown): OpenChatDM | null {
  return readIdentified<OpenChatDM>(raw, (source, id) => {
    return {
      id,
      peer: readOpenChatPerson(source.peer),
      closed: readTrue(source.closed),
      origin: { name: readText(objectOrEmpty(source.origin).name) },
      unread_count: readNumber(source.unread_count),
      me: normalizeOpenChatMember(source.me),
    };
  });
}

export function normalizeOpenChatRequest(raw: unknown): OpenChatRequest | null {
  return readIdentified<OpenChatRequest>(raw, (source, id) => {
    return {
      id,
      from: isObject(source.from) ? readOpenChatPerson(source.from) : null,
      to: isObject(source.to) ? readOpenChatPerson(source.to) : null,
      room: { name: readText(objectOrEmpty(source.room).name) },
    };
  });
}

const RELATION_STATES: readonly string[] = ["none", "sent", "incoming", "dm"] satisfies OpenChatRelationState[];

function isRelationState(value: unknown): value is OpenChatRelationState {
  return typeof value === "string" && RELATION_STATES.includes(value);
}

/** A state this client does not know reads as "none". */
export function normalizeOpenChatRelation(raw: unknown): OpenChatRelation {
  const source = objectOrEmpty(raw);
  return {
    state: isRelationState(source.state) ? source.state : "none",
    dm_id: readText(source.dm_id),
    request_id: readText(source.request_id),
  };
}

export function normalizeOpenChatBlock(raw: unknown): OpenChatBlock | null {
  return readIdentified<OpenChatBlock>(raw, (source, id) => {
    return { id, nickname: readText(source.nickname), room_name: readText(source.room_name) };
  });
}

export function normalizeOpenChatMessage(raw: unknown): OpenChatMessage | null {
  return readOpenChatMessage(raw, true);
}

function readOpenChatMessage(raw: unknown, withQuote: boolean): OpenChatMessage | null {
  return readIdentified<OpenChatMessage>(raw, (source, id) => {
    const type = readText(source.type);
    const senderId = readText(source.sender_id);
    const message: OpenChatMessage = {
      id,
      sender_id: senderId,
      sender: readOpenChatSender(source.sender, senderId),
      type,
      content: readText(source.content),
      metadata: readOpenChatMetadata(type, source.metadata),
      attachments: readList(source.attachments, normalizeAttachment),
      reactions: readList(source.reactions, normalizeReaction),
      reply_to: withQuote ? readOpenChatMessage(source.reply_to, false) : null,
      created_at: readTime(source.created_at),
    };
    const moderatedBy = readOptionalText(source.moderated_by);
    if (moderatedBy !== undefined) message.moderated_by = moderatedBy;
    const updatedAt = readOptionalTime(source.updated_at);
    if (updatedAt !== undefined) message.updated_at = updatedAt;
    return message;
  });
}

function readOpenChatSender(raw: unknown, fallbackId: string): OpenChatSender | null {
  if (!isObject(raw)) return null;
  return {
    id: readText(raw.id) || fallbackId,
    nickname: readText(raw.nickname),
    avatar_url: readTextOrNull(raw.avatar_url),
  };
}

// Open-chat stickers carry their size; everything else (polls keyed by
// member id included) reads as in channels.
function readOpenChatMetadata(type: string, raw: unknown): MessageMetadata | null {
  if (type === "sticker" && isObject(raw)) return normalizeStickerMetadata(raw, true);
  return normalizeMessageMetadata(type, raw);
}
