// What tests can do to the running stand-ins, in process or through the
// control server.
import type { LogEntry } from "../lib/log.ts";
import type { AccountControl } from "./accountControl.ts";
import type { BoardControl } from "./boardControl.ts";
import type { CallControl } from "./callControl.ts";
import type { ObjectPutRule } from "../objects/store.ts";
import type { ReleaseInfo } from "../options.ts";
import type { RawMessageInput } from "../api/rawMessage.ts";
import type { FilesMessageInput } from "../api/filesMessage.ts";
import type { StorageFaultRule } from "../storage/faults.ts";
import type { ForwardingControl } from "./forwardingControl.ts";
import type { OpenChatControl } from "./openChatControl.ts";
import type { AnyPushFrame, CallLog, IsoTime, Meeting, Message, RpcErrorBody, RpcResult, Uuid } from "../records.ts";

export type { ObjectPutRule } from "../objects/store.ts";
export type { RawMessageInput } from "../api/rawMessage.ts";
export type { StorageFaultRule } from "../storage/faults.ts";
export type { CallReport } from "./callControl.ts";
export type { BoardFile, StoredBoard } from "./boardControl.ts";
export type { AccountRecords } from "./accountControl.ts";
export type { FilesMessageInput, MessageFile } from "../api/filesMessage.ts";

export interface MethodRuleInput {
  /** Answer this long after the request arrives. */
  delayMs?: number;
  /** Answer with this error instead of the method's result. */
  error?: RpcErrorBody;
  /** Apply to this many calls, then lapse; absent = until cleared. */
  times?: number;
}

/** A method's answer as a socket would carry it: its result, or its refusal. */
export type RpcAnswer = { result: Record<string, unknown> } | { error: RpcErrorBody };

export interface HeldCallInfo {
  method: string;
  userId: Uuid;
  /** The request's id on its socket. */
  id: string;
  params: Record<string, unknown>;
}

/** An ended one-to-one call to record. */
export interface CallLogInput {
  callerId: Uuid;
  calleeId: Uuid;
  /** "audio" when absent. */
  callType?: string;
  /** Talk time; 0 when absent. */
  durationSeconds?: number;
  /** Whether the call connected; absent = connected when it has a talk time. */
  connected?: boolean;
  /** Now when absent. */
  endedAt?: IsoTime;
  /** The personal workspace when absent; both people must be members of a business workspace. */
  tenantId?: Uuid;
}

export interface StandinControl extends AccountControl, BoardControl, CallControl, ForwardingControl, OpenChatControl {
  /** Sends a push to every socket, or to those of one user; answers the sockets reached. */
  injectPush(frame: AnyPushFrame, userId?: string): number;
  /** Sends a text frame as it stands (no JSON check), to every socket or to one user's; answers the sockets reached. */
  injectRaw(text: string, userId?: string): number;
  setMethodRule(method: string, rule: MethodRuleInput): void;
  clearMethodRules(method?: string): void;
  /**
   * Parks the next `times` calls of the method (all of them when absent)
   * before they run; nothing changes and no answer goes out until released.
   */
  holdMethod(method: string, times?: number): void;
  /** The calls parked so far and not released, oldest first. */
  heldCalls(): HeldCallInfo[];
  /**
   * Ends the hold of one method (of all when none is named) and runs its
   * parked calls; with `answer` false they run but nobody hears the answer.
   * Answers how many ran.
   */
  releaseHeld(method?: string, answer?: boolean): number;
  /** Closes sockets with a close frame carrying `code`; answers how many. */
  closeSockets(code: number, reason?: string, userId?: string): number;
  /** Cuts sockets without a close frame; answers how many. */
  dropSockets(userId?: string): number;
  /**
   * Answers every new socket's upgrade request with this HTTP status instead
   * of the handshake (no socket opens, the client sees 1006); null accepts
   * new sockets again.
   */
  refuseSockets(status: number | null): void;
  /** Approves a device code for a user (the sign-in user when none is named). */
  approveDevice(userCode: string, userId?: string): Promise<void>;
  denyDevice(userCode: string): Promise<void>;
  /** The user codes the auth server has handed out, oldest first. */
  issuedUserCodes(): string[];
  /** The user the browser sign-in signs in; null refuses sign-ins. */
  setSignInUser(userId: string | null): void;
  setRelease(release: Partial<ReleaseInfo>): ReleaseInfo;
  /** Plays a failure on the object store's matching PUTs (see `ObjectPutRule`). */
  failObjectPuts(rule: ObjectPutRule): void;
  clearObjectRules(): void;
  /** Switches the object store's CORS answers on or off (off: preflights refused, no CORS headers). */
  setObjectCors(enabled: boolean): void;
  /**
   * Places an object that the storage server serves at `path` (for example
   * "public/fonts/manifest.json"), replacing one already there.
   */
  putStorageObject(path: string, contentType: string, bytes: Buffer): void;
  /** Removes the object at `path`; answers whether there was one. */
  removeStorageObject(path: string): boolean;
  /** Plays a failure status or a slow body on the storage server's matching GETs (see `StorageFaultRule`). */
  failStorageGets(rule: StorageFaultRule): void;
  clearStorageFaults(): void;
  /** Places a file on the public web site stand-in; answers its absolute URL. */
  putSiteFile(path: string, contentType: string, bytes: Buffer): string;
  /**
   * Stores each file on the storage server and sends a message carrying them
   * as the sender (through `sendMessage`, so "message.new" goes to every
   * member); answers the message. Refusals throw an `HttpError`.
   */
  storeMessageWithFiles(input: FilesMessageInput): RpcResult<"sendMessage">;
  /**
   * Sends a text message as that user, through the same path as their own
   * `sendMessage` (so `message.new` goes to every member, with the tenant_id
   * of a business workspace); answers the message. A sender or channel that
   * does not exist, or a sender who is not a member, throws an `HttpError`
   * (404 or 403).
   */
  sendMessage(channelId: Uuid, senderId: Uuid, content: string): RpcResult<"sendMessage">;
  /**
   * Runs any method as that user, as the user's own socket call would: the
   * world changes and the pushes go out the same way (method rules and holds
   * are for the program's calls and do not apply). Answers the result or the
   * refusal; an unknown user throws an `HttpError` (404).
   */
  rpcAs(userId: Uuid, method: string, params: Record<string, unknown>): RpcAnswer;
  /**
   * Stores a message as the server writes it (any type, content and
   * metadata, unchecked) and pushes "message.new" to the channel's members;
   * answers the message. An unknown channel or sender throws an `HttpError`
   * (404), a sender who is not a member 403.
   */
  storeRawMessage(input: RawMessageInput): Message;
  /**
   * Adds `count` group channels ("Group <n>", the seeded users as members,
   * one message each by Alice) to a workspace (the personal one by default),
   * without pushes; answers their ids oldest first. An unknown workspace
   * throws an `HttpError` (404).
   */
  addGroupChannels(count: number, tenantId?: Uuid): Uuid[];
  /**
   * Adds `count` users "Friend <n>" who are friends of the user (Alice when
   * none is named), without pushes; answers their ids in the order added.
   * An unknown user throws an `HttpError` (404).
   */
  addFriends(count: number, userId?: Uuid): Uuid[];
  /** Records an ended call; answers it as `getCallLogs` lists it. Unknown people or workspace: `HttpError`. */
  addCallLog(input: CallLogInput): CallLog;
  /**
   * Puts a user into a live meeting (the host, an invitee or a member of its
   * workspace), as their joining would; everyone the meeting concerns hears
   * "meeting.list_changed". Answers the meeting. Refusals throw an `HttpError`.
   */
  joinMeeting(meetingId: Uuid, userId: Uuid): Meeting;
  /** Ends a live meeting; everyone it concerns hears "meeting.ended" with the reason ("host_left" when absent). */
  endMeeting(meetingId: Uuid, reason?: string): void;
  /** Sets the board and post counts `getChannelBoardStats` answers for a channel (its boards' own until set). */
  setChannelBoardStats(channelId: Uuid, boardCount: number, articleCount: number): void;
  /** How many pinned messages a channel may hold; a pin beyond it is refused (409, reason "pin_limit"). */
  setPinLimit(limit: number): void;
  readLog(afterSeq?: number): LogEntry[];
  clearLog(): void;
}
