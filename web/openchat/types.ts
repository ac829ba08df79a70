// The shapes the open-chat screens share: the tab's selection (held by the
// root), a report's target and the room controller's record.
import type {
  OpenChatDM,
  OpenChatMember,
  OpenChatMessage,
  OpenChatNotification,
  OpenChatRelation,
  OpenChatRoom,
  OpenChatStatus,
  OpenChatRequest,
} from "../server/featureRecords";
import type { Sticker } from "../server/records";

export type { OpenChatSelection } from "../app";

export interface OpenChatState {
  /** null: not loaded yet. */
  status: OpenChatStatus | null;
  /** The server refused the status: the feature is not offered. */
  unavailable: boolean;
  rooms: OpenChatRoom[];
  dms: OpenChatDM[];
  requests: OpenChatRequest[];
  sentRequests: OpenChatRequest[];
  /** A room or DM to open as soon as the tab can (set from notifications). */
  pendingRoomId: string | null;
  /** Open the DM segment with the requests as soon as the tab can. */
  pendingRequests: boolean;
}

/** Any of the ids a report or its pre-check names. */
export interface OpenChatReportTarget {
  roomId?: string;
  memberId?: string;
  messageId?: string;
  requestId?: string;
}

/** What the member sheet and a request answer: a text for a notice, or a DM to open. */
export interface OpenChatActionOutcome {
  text?: string;
  dmId?: string;
}

export type OpenChatPhotoType = "open_chat_avatar" | "open_chat_room";

/** The logic behind one open room or DM on screen; a fresh one per opened room. */
export interface OpenChatRoomController {
  roomId: string;
  isDM: boolean;
  room: OpenChatRoom | null;
  dm: OpenChatDM | null;
  me: OpenChatMember | null;
  /** Oldest first; local placeholders (with `pending`) always at the end. */
  items: OpenChatMessage[];
  blocked: ReadonlySet<string>;
  reachedStart: boolean;
  loading: boolean;
  gone: boolean;
  removedNotice: string | null;
  errorText: string | null;
  pinned: OpenChatMessage[];
  needsHandOver: boolean;
  peerTyping: boolean;
  /** Rises whenever one of the user's own messages is added. */
  mineTick: number;
  closed: boolean;

  loadOlder(): Promise<void>;
  markRead(): void;
  draftChanged(hasText: boolean): void;
  stopTyping(): void;
  send(text: string, replyToId?: string): Promise<boolean>;
  sendSticker(sticker: Sticker, replyToId?: string): Promise<boolean>;
  sendPhotos(files: File[], replyToId?: string): Promise<boolean>;
  sendPoll(question: string, options: string[], multiple: boolean): Promise<boolean>;
  remove(messageId: string): Promise<void>;
  edit(messageId: string, content: string): Promise<boolean>;
  hide(messageId: string): Promise<void>;
  unhide(messageId: string): Promise<void>;
  react(messageId: string, emoji: string): Promise<void>;
  vote(messageId: string, optionIndices: number[]): Promise<void>;
  closePoll(messageId: string): Promise<void>;
  isPinned(messageId: string): boolean;
  togglePin(messageId: string): Promise<void>;
  leave(): Promise<boolean>;
  /** null on success, else the reason text. */
  updateRoom(name: string, description: string, language: string, avatarPath?: string): Promise<string | null>;
  /** null on success, else the reason text. */
  changeProfile(nickname: string, avatarPath?: string): Promise<string | null>;
  handOver(memberId: string, leave: boolean): Promise<boolean>;
  closeRoom(): Promise<void>;
  setNotification(value: OpenChatNotification): Promise<void>;
  members(): Promise<OpenChatMember[]>;
  /** The storage path of the uploaded photo. */
  uploadPhoto(blob: Blob, type: OpenChatPhotoType): Promise<string>;
  block(memberId: string): Promise<void>;
  request(memberId: string): Promise<OpenChatActionOutcome>;
  relation(memberId: string): Promise<OpenChatRelation>;
  acceptRequest(requestId: string): Promise<OpenChatActionOutcome>;
  /** The "already reported" text, or null. */
  reportBlockedNotice(memberId: string, messageId?: string): Promise<string | null>;
  /** The text to show afterwards. */
  report(memberId: string, messageId: string | undefined, reason: string, detail?: string): Promise<string>;
  kick(memberId: string): Promise<void>;
  clearError(): void;
  clearNeedsHandOver(): void;
}
