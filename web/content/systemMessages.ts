// Records the server writes into system messages: one-to-one call logs and
// meeting invitations, and the link preview attached to a message.
import type { Message } from "../server/records";

export interface CallInfo {
  callType: string;
  connected: boolean;
  duration: number;
  reason: string;
  callerId: string;
  calleeId: string;
}

export interface MeetingInfo {
  meetingId: string;
  code: string;
  title: string;
  hostId: string;
  status: string;
  duration: number;
}

export interface LinkPreview {
  url?: string;
  title?: string;
  description?: string;
  imageUrl?: string;
  siteName?: string;
}

export function parseCallInfo(message: Pick<Message, "metadata">): CallInfo | null {
  void message;
  return null;
}

export function parseMeetingInfo(message: Pick<Message, "metadata">): MeetingInfo | null {
  void message;
  return null;
}

export function isCallOrMeetingMessage(message: Pick<Message, "metadata">): boolean {
  return parseCallInfo(message) !== null || parseMeetingInfo(message) !== null;
}

export function parseLinkPreview(message: Pick<Message, "metadata">): LinkPreview | null {
  void message;
  return null;
}
