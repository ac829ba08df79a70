// The metadata of messages, by kind: polls, checklists, stickers, the call
// and meeting records of system messages, and the link preview and forward
// mark that any message may carry. Open-chat messages use the same kinds.
import {
  firstPresent,
  isObject,
  objectOrEmpty,
  readId,
  readIndexList,
  readList,
  readNumber,
  readOptionalNumber,
  readOptionalText,
  readOptionalTime,
  readText,
  readTextsInPlace,
  readTime,
  readTrue,
  type IsoTime,
  type JsonObject,
  type Uuid,
} from "./jsonRead";

/**
 * The metadata of any message. Members of the message's own kind are
 * normalised (see the kinds below); members this client does not know are
 * kept as they came, typed unknown.
 */
export interface MessageMetadata {
  link_preview?: LinkPreviewRecord;
  /** Set on the copy a forward sends. */
  forwarded?: boolean;
  /** System messages: "call", "meeting" or another kind. */
  system_type?: string;
  [key: string]: unknown;
}

/** The members of a poll. */
export interface PollFields {
  question: string;
  options: string[];
  multiple: boolean;
  /** Voter id -> chosen option indices. */
  votes: Record<Uuid, number[]>;
  closed: boolean;
  closes_at?: IsoTime;
}

/** Type "poll". */
export interface PollMetadata extends MessageMetadata, PollFields {}

export interface ChecklistItem {
  id: string;
  text: string;
}

export interface ChecklistCheck {
  user_id: Uuid;
  at: IsoTime;
}

/** The members of a checklist. */
export interface ChecklistFields {
  title: string;
  items: ChecklistItem[];
  /** Item id -> who ticked it; an item is ticked exactly when it has an entry. */
  checks: Record<string, ChecklistCheck>;
  completed: boolean;
  created_by: Uuid;
  anyone_can_edit: boolean;
}

/** Type "checklist". */
export interface ChecklistMetadata extends MessageMetadata, ChecklistFields {}

/** The members of a sticker message. */
export interface StickerFields {
  sticker_id: string;
  pack_id: string;
  image_url: string;
  /** Open-chat stickers only (150 when the server leaves it out). */
  width?: number;
  height?: number;
}

/** Type "sticker". */
export interface StickerMetadata extends MessageMetadata, StickerFields {}

/** The members of a call record. */
export interface CallRecordFields {
  /** "video", anything else is a voice call. */
  call_type: string;
  connected: boolean;
  duration: number;
  reason: string;
  caller_id: Uuid;
  callee_id: Uuid;
}

/** Type "system" with a call type: the record of a one-to-one call. */
export interface CallRecordMetadata extends MessageMetadata, CallRecordFields {}

/** The members of a meeting record. */
export interface MeetingRecordFields {
  meeting_id: Uuid;
  code: string;
  title: string;
  host_id: Uuid;
  /** "live", anything else means ended. */
  status: string;
  duration: number;
}

/** Type "system", `system_type` "meeting": a meeting invitation. */
export interface MeetingRecordMetadata extends MessageMetadata, MeetingRecordFields {}

/** The link preview the server attached to a message (record form). */
export interface LinkPreviewRecord {
  url: string;
  title: string;
  description: string;
  image_url: string;
  site_name: string;
}

/** Client form of a call record. */
export interface CallInfo {
  callType: string;
  connected: boolean;
  duration: number;
  reason: string;
  callerId: string;
  calleeId: string;
}

/** Client form of a meeting record. */
export interface MeetingInfo {
  meetingId: string;
  code: string;
  title: string;
  hostId: string;
  status: string;
  duration: number;
}

/** Client form of a link preview; empty texts are left out. */
export interface LinkPreview {
  url?: string;
  title?: string;
  description?: string;
  imageUrl?: string;
  siteName?: string;
}

// ---------------------------------------------------------------------------
// Normalising

/**
 * The metadata of a message of `type`: the members of its kind normalised
 * (poll, checklist, sticker, call and meeting records), the link preview and
 * the forward mark normalised on every type, every other member kept as it
 * came. Null when the message has no metadata object.
 */
export function normalizeMessageMetadata(type: string, raw: unknown): MessageMetadata | null {
  if (!isObject(raw)) return null;
  const base = commonMetadata(raw);
  switch (type) {
    case "poll":
      return { ...base, ...pollFields(raw) };
    case "checklist":
      return { ...base, ...checklistFields(raw) };
    case "sticker":
      return { ...base, ...stickerFields(raw) };
    case "system": {
      const call = callRecordFields(raw);
      if (call !== null) return { ...withoutCamelCallKeys(base), ...call };
      if (base.system_type === "meeting") return { ...base, ...meetingRecordFields(raw) };
      return base;
    }
    default:
      return base;
  }
}

function commonMetadata(raw: JsonObject): MessageMetadata {
  const metadata: MessageMetadata = { ...raw };
  // Read again below, each in its one spelling and type.
  for (const key of ["link_preview", "linkPreview", "forwarded", "system_type"]) delete metadata[key];
  const preview = normalizeLinkPreviewRecord(firstPresent(raw, "link_preview", "linkPreview"));
  if (preview !== null) metadata.link_preview = preview;
  if (raw.forwarded === true) metadata.forwarded = true;
  const systemType = readOptionalText(raw.system_type);
  if (systemType !== undefined) metadata.system_type = systemType;
  return metadata;
}

/** Reads poll members (also of open-chat polls, whose votes are keyed by member id). */
export function normalizePollMetadata(raw: unknown): PollMetadata {
  const source = objectOrEmpty(raw);
  return { ...commonMetadata(source), ...pollFields(source) };
}

function pollFields(source: JsonObject): PollFields {
  // Built with fromEntries: a voter id such as "__proto__" becomes a member
  // like any other instead of replacing the object's prototype.
  const votes: Record<Uuid, number[]> = Object.fromEntries(
    Object.entries(objectOrEmpty(source.votes))
      .filter(([, chosen]) => Array.isArray(chosen))
      .map(([voter, chosen]) => [voter, readIndexList(chosen)]),
  );
  const fields: PollFields = {
    question: readText(source.question),
    // Votes point at options by position: an option that is not a text stays
    // in its place as "" rather than shifting the others.
    options: readTextsInPlace(source.options),
    multiple: readTrue(source.multiple),
    votes,
    closed: readTrue(source.closed),
  };
  const closesAt = readOptionalTime(source.closes_at);
  if (closesAt !== undefined) fields.closes_at = closesAt;
  return fields;
}

export function normalizeChecklistMetadata(raw: unknown): ChecklistMetadata {
  const source = objectOrEmpty(raw);
  return { ...commonMetadata(source), ...checklistFields(source) };
}

function checklistFields(source: JsonObject): ChecklistFields {
  const items = readList(source.items, (item): ChecklistItem | null => {
    if (!isObject(item)) return null;
    const id = readId(item.id);
    return id === null ? null : { id, text: readText(item.text) };
  });
  const checks: Record<string, ChecklistCheck> = Object.fromEntries(
    Object.entries(objectOrEmpty(source.checks)).flatMap(([itemId, check]) =>
      isObject(check) ? [[itemId, { user_id: readText(check.user_id), at: readTime(check.at) }]] : [],
    ),
  );
  return {
    title: readText(source.title),
    items,
    checks,
    completed: readTrue(source.completed),
    created_by: readText(source.created_by),
    anyone_can_edit: readTrue(source.anyone_can_edit),
  };
}

/** Open-chat stickers are drawn at this size when the server gives none. */
export const OPEN_CHAT_STICKER_SIZE = 150;

/** Sticker members; `withSize` (open chat) fills width and height. */
export function normalizeStickerMetadata(raw: unknown, withSize = false): StickerMetadata {
  const source = objectOrEmpty(raw);
  const metadata: StickerMetadata = { ...commonMetadata(source), ...stickerFields(source) };
  if (withSize) {
    metadata.width = metadata.width ?? OPEN_CHAT_STICKER_SIZE;
    metadata.height = metadata.height ?? OPEN_CHAT_STICKER_SIZE;
  }
  return metadata;
}

function stickerFields(source: JsonObject): StickerFields {
  const fields: StickerFields = {
    sticker_id: readText(source.sticker_id),
    pack_id: readText(source.pack_id),
    image_url: readText(source.image_url),
  };
  const width = readOptionalNumber(source.width);
  const height = readOptionalNumber(source.height);
  if (width !== undefined) fields.width = width;
  if (height !== undefined) fields.height = height;
  return fields;
}

const CAMEL_CALL_KEYS = ["callType", "callerId", "calleeId"] as const;

function withoutCamelCallKeys(metadata: MessageMetadata): MessageMetadata {
  const copy = { ...metadata };
  for (const key of CAMEL_CALL_KEYS) delete copy[key];
  return copy;
}

/**
 * The call record of a system message's metadata, with the camelCase
 * spellings the server also uses brought to snake_case; null when it has no
 * call type (it is then no call record, whatever its `system_type`).
 */
export function normalizeCallRecord(raw: unknown): CallRecordMetadata | null {
  if (!isObject(raw)) return null;
  const fields = callRecordFields(raw);
  return fields === null ? null : { ...withoutCamelCallKeys(commonMetadata(raw)), ...fields };
}

function callRecordFields(source: JsonObject): CallRecordFields | null {
  const callType = readOptionalText(firstPresent(source, "call_type", "callType"));
  if (callType === undefined) return null;
  return {
    call_type: callType,
    connected: readTrue(source.connected),
    duration: readNumber(source.duration),
    reason: readText(source.reason),
    caller_id: readText(firstPresent(source, "caller_id", "callerId")),
    callee_id: readText(firstPresent(source, "callee_id", "calleeId")),
  };
}

/** The meeting record of a system message's metadata; null unless `system_type` is "meeting". */
export function normalizeMeetingRecord(raw: unknown): MeetingRecordMetadata | null {
  if (!isObject(raw) || raw.system_type !== "meeting") return null;
  return { ...commonMetadata(raw), ...meetingRecordFields(raw) };
}

function meetingRecordFields(source: JsonObject): MeetingRecordFields {
  return {
    meeting_id: readText(source.meeting_id),
    code: readText(source.code),
    title: readText(source.title),
    host_id: readText(source.host_id),
    status: readText(source.status) || "live",
    duration: readNumber(source.duration),
  };
}

/** The preview in snake_case, from either spelling; null when it is no object. */
export function normalizeLinkPreviewRecord(raw: unknown): LinkPreviewRecord | null {
  if (!isObject(raw)) return null;
  return {
    url: readText(raw.url),
    title: readText(raw.title),
    description: readText(raw.description),
    image_url: readText(firstPresent(raw, "image_url", "imageUrl")),
    site_name: readText(firstPresent(raw, "site_name", "siteName")),
  };
}
