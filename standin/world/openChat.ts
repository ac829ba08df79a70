// The open-chat side of the API stand-in, kept beside the world: community
// rooms and the DMs opened from them (both "spaces" with members and
// messages), DM requests, reports and blocks, and each account's open-chat
// status. A person appears in a space only as a member row with a member id
// of its own; account ids never leave this module's rows.
import { randomUUID } from "node:crypto";
import type { Attachment, IsoTime, Uuid } from "../records.ts";
import { seedOpenChat } from "./openChatSeed.ts";
import type { World } from "./world.ts";

export const OPEN_CHAT_LIMITS = {
  nickname: 20,
  roomName: 30,
  roomDescription: 200,
  reportDetail: 500,
  pollQuestion: 100,
  pollOption: 50,
  pollOptionsMin: 2,
  pollOptionsMax: 10,
  messageText: 4000,
  photosPerMessage: 10,
  /** Pinned messages a room holds at most. */
  pins: 5,
  /** Messages of the room's past a member sees from the moment they join. */
  historyOnJoin: 50,
  pageMax: 100,
} as const;

/** The room languages a room may name. */
export const OPEN_CHAT_LANGUAGES: readonly string[] = [
  "ko",
  "en",
  "ja",
  "zh-Hans",
  "zh-Hant",
  "es",
  "pt-BR",
  "fr",
  "de",
  "ru",
  "id",
  "ms",
  "th",
  "vi",
  "tr",
];

export const OPEN_CHAT_REPORT_REASONS: readonly string[] = [
  "spam",
  "abuse",
  "sexual",
  "minor_safety",
  "scam",
  "illegal",
  "other",
];

export interface OpenChatStatusRow {
  agreed: boolean;
  show_new: boolean;
  min_age: number;
  phone_verified: boolean;
  requests_off: boolean;
}

export interface SpaceMemberRow {
  member_id: Uuid;
  account_id: Uuid;
  nickname: string;
  /** Storage path, or null. */
  avatar_path: string | null;
  role: "owner" | "member";
  notification: "all" | "mention" | "none";
  /** False once they left or were removed; the row stays so that their old messages keep a name. */
  active: boolean;
  /** The time of the last message they read (null: none). */
  read_up_to: IsoTime | null;
  /** Messages older than this are not shown to them (null: the whole history). */
  history_from: IsoTime | null;
}

export interface OpenChatMessageRow {
  id: Uuid;
  space_id: Uuid;
  sender_member_id: Uuid;
  type: string;
  content: string;
  metadata: Record<string, unknown> | null;
  attachments: Attachment[];
  reply_to_id: Uuid | null;
  /** emoji -> member ids, both in first-use order. */
  reactions: Map<string, Set<Uuid>>;
  moderated_by?: "owner" | "admin";
  created_at: IsoTime;
  updated_at?: IsoTime;
  client_msg_id?: Uuid;
}

interface SpaceBase {
  id: Uuid;
  created_at: IsoTime;
  closed: boolean;
  /** member id -> member, in joining order. */
  members: Map<Uuid, SpaceMemberRow>;
  /** Oldest first. */
  messages: OpenChatMessageRow[];
}

export interface RoomRow extends SpaceBase {
  kind: "room";
  name: string;
  description: string;
  language: string;
  avatar_path: string | null;
  max_members: number;
  official: boolean;
  /** Accounts removed by the owner; they cannot join again. */
  banned: Set<Uuid>;
  /** Pinned message ids, newest pin first. */
  pinned: Uuid[];
}

export interface DmRow extends SpaceBase {
  kind: "dm";
  origin_room_id: Uuid;
  origin_name: string;
}

export type SpaceRow = RoomRow | DmRow;

export interface DmRequestRow {
  id: Uuid;
  room_id: Uuid;
  from_member_id: Uuid;
  to_member_id: Uuid;
  from_account: Uuid;
  to_account: Uuid;
  state: "pending" | "accepted" | "declined";
  created_at: IsoTime;
  dm_id?: Uuid;
}

export interface OpenChatReportRow {
  reporter: Uuid;
  room_id?: Uuid;
  member_id?: Uuid;
  message_id?: Uuid;
  request_id?: Uuid;
  reason: string;
  detail: string;
  at: IsoTime;
}

export interface OpenChatBlockRow {
  id: Uuid;
  blocker: Uuid;
  space_id: Uuid;
  member_id: Uuid;
  at: IsoTime;
}

/** What the program asked the server to do, for tests to read back. */
export interface SentRecord {
  user_id: Uuid;
  params: Record<string, unknown>;
  at: IsoTime;
}

export interface PresignRecord {
  user_id: Uuid;
  filename: string;
  channel_id: Uuid | null;
  type: string | null;
  file_path: string;
}

export interface OpenChatState {
  statuses: Map<Uuid, OpenChatStatusRow>;
  spaces: Map<Uuid, SpaceRow>;
  messages: Map<Uuid, OpenChatMessageRow>;
  requests: DmRequestRow[];
  reports: OpenChatReportRow[];
  blocks: OpenChatBlockRow[];
  sends: SentRecord[];
  presigns: PresignRecord[];
  /** Capacity of a room a user creates. */
  roomCapacity: number;
  /** Per account and day. */
  requestsPerDay: number;
  reportsPerDay: number;
}

const states = new WeakMap<World, OpenChatState>();

/** The open-chat state of the world, seeded on first use. */
export function openChatOf(world: World): OpenChatState {
  let state = states.get(world);
  if (state === undefined) {
    state = {
      statuses: new Map(),
      spaces: new Map(),
      messages: new Map(),
      requests: [],
      reports: [],
      blocks: [],
      sends: [],
      presigns: [],
      roomCapacity: 100,
      requestsPerDay: 20,
      reportsPerDay: 20,
    };
    states.set(world, state);
    seedOpenChat(world, state);
  }
  return state;
}

export const DEFAULT_STATUS: OpenChatStatusRow = {
  agreed: false,
  show_new: true,
  min_age: 14,
  phone_verified: false,
  requests_off: false,
};

/** The account's status row, made with the defaults on first use. */
export function statusOf(state: OpenChatState, accountId: Uuid): OpenChatStatusRow {
  let row = state.statuses.get(accountId);
  if (row === undefined) {
    row = { ...DEFAULT_STATUS };
    state.statuses.set(accountId, row);
  }
  return row;
}

export function codePoints(text: string): number {
  return [...text].length;
}

/** Nicknames are told apart without case and with their Unicode forms unified. */
export function nicknameKey(nickname: string): string {
  return nickname.trim().normalize("NFC").toLocaleLowerCase("en");
}

export function activeMembers(space: SpaceRow): SpaceMemberRow[] {
  return [...space.members.values()].filter((member) => member.active);
}

export function activeMemberOf(space: SpaceRow, accountId: Uuid): SpaceMemberRow | undefined {
  return activeMembers(space).find((member) => member.account_id === accountId);
}

export function ownerOf(space: SpaceRow): SpaceMemberRow | undefined {
  return activeMembers(space).find((member) => member.role === "owner");
}

export function addMember(
  space: SpaceRow,
  fields: Pick<SpaceMemberRow, "account_id" | "nickname"> & Partial<SpaceMemberRow>,
): SpaceMemberRow {
  const member: SpaceMemberRow = {
    member_id: randomUUID(),
    avatar_path: null,
    role: "member",
    notification: "all",
    active: true,
    read_up_to: null,
    history_from: null,
    ...fields,
  };
  space.members.set(member.member_id, member);
  return member;
}

export function storeMessage(
  state: OpenChatState,
  space: SpaceRow,
  fields: Omit<OpenChatMessageRow, "id" | "space_id" | "reactions"> & { id?: Uuid },
): OpenChatMessageRow {
  const message: OpenChatMessageRow = {
    ...fields,
    id: fields.id ?? randomUUID(),
    space_id: space.id,
    reactions: new Map(),
  };
  space.messages.push(message);
  state.messages.set(message.id, message);
  return message;
}

export function removeMessage(state: OpenChatState, space: SpaceRow, messageId: Uuid): void {
  space.messages = space.messages.filter((message) => message.id !== messageId);
  state.messages.delete(messageId);
  if (space.kind === "room") space.pinned = space.pinned.filter((id) => id !== messageId);
}

/** The messages the member may read, oldest first. */
export function visibleMessages(space: SpaceRow, member: SpaceMemberRow): OpenChatMessageRow[] {
  const from = member.history_from;
  return from === null ? space.messages : space.messages.filter((message) => message.created_at >= from);
}

/** The member ids the account blocked in the space. */
export function blockedIn(state: OpenChatState, accountId: Uuid, spaceId: Uuid): Uuid[] {
  return state.blocks
    .filter((block) => block.blocker === accountId && block.space_id === spaceId)
    .map((block) => block.member_id);
}

/** Whether the account blocked this account anywhere (requests from them are turned away). */
export function blocksAccount(state: OpenChatState, blocker: Uuid, accountId: Uuid): boolean {
  return state.blocks.some(
    (block) =>
      block.blocker === blocker &&
      state.spaces.get(block.space_id)?.members.get(block.member_id)?.account_id === accountId,
  );
}

/** The open DM of two accounts, if any. */
export function openDmOf(state: OpenChatState, accountA: Uuid, accountB: Uuid): DmRow | undefined {
  for (const space of state.spaces.values()) {
    if (space.kind !== "dm" || space.closed) continue;
    const accounts = activeMembers(space).map((member) => member.account_id);
    if (accounts.includes(accountA) && accounts.includes(accountB)) return space;
  }
  return undefined;
}

/** Whether `time` falls on the same UTC day as now. */
export function today(time: IsoTime, now: IsoTime): boolean {
  return time.slice(0, 10) === now.slice(0, 10);
}

/** Whether the account may upload into the room or DM: "unknown" when no such space exists. */
export function uploadAccess(world: World, spaceId: Uuid, accountId: Uuid): "member" | "outsider" | "unknown" {
  const space = openChatOf(world).spaces.get(spaceId);
  if (space === undefined) return "unknown";
  return activeMemberOf(space, accountId) === undefined ? "outsider" : "member";
}

/** Keeps an upload ticket asked for a room, a DM or an open-chat photo, for tests to read back. */
export function notePresign(world: World, record: PresignRecord): void {
  const state = openChatOf(world);
  const forOpenChat =
    (record.type ?? "").startsWith("open_chat_") || (record.channel_id !== null && state.spaces.has(record.channel_id));
  if (forOpenChat) state.presigns.push(record);
}
