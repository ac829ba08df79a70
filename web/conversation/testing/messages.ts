// Small message fixtures for the list's tests: ids and times that sort in
// the order of their numbers. Test-only.
import type { Message } from "../../server/records";
import type { ListMessage } from "../messageList";

export const CHANNEL = "c0000000-0000-4000-8000-000000000001";
export const ME = "u0000000-0000-4000-8000-00000000000a";
export const BOB = "u0000000-0000-4000-8000-00000000000b";

/** The time of message n: one second apart from 2026-01-01. */
export function timeOf(n: number): string {
  return new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString();
}

/** Stored message n ("m0007" for 7). */
export function msg(n: number, fields: Partial<Message> = {}): Message {
  return {
    id: `m${String(n).padStart(4, "0")}`,
    channel_id: CHANNEL,
    sender_id: BOB,
    sender: null,
    type: "text",
    content: `text ${n}`,
    attachments: [],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: timeOf(n),
    ...fields,
  };
}

/** An optimistic text item of the user's, sent at time n. */
export function optimistic(clientMsgId: string, n: number, fields: Partial<ListMessage> = {}): ListMessage {
  return {
    ...msg(n, { id: `pending_${clientMsgId}`, sender_id: ME }),
    pending: { clientMsgId, status: "sending", uploadProgress: 0 },
    ...fields,
  };
}

export function range(from: number, to: number): Message[] {
  return Array.from({ length: to - from + 1 }, (_, index) => msg(from + index));
}

export function ids(messages: readonly { id: string }[]): string[] {
  return messages.map((message) => message.id);
}
