// Messages of the media listing as the server sends them, for the media
// browser's tests. Test-only: shipped code never imports this file.
import { normalizeMessage, type Attachment, type Message } from "../../server/records";

export function wireAttachment(id: string, fields: Partial<Attachment> = {}): Attachment {
  return {
    id,
    type: "file",
    mime_type: "application/octet-stream",
    original_url: `chat/c1/${id}`,
    thumbnail_url: "",
    filename: `${id}.bin`,
    size: 100,
    ...fields,
  };
}

/** A message as the server sends it: `attachments` and any other fields as given. */
export function wireMessage(id: string, fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id,
    channel_id: "c1",
    sender_id: "u-ann",
    sender: { id: "u-ann", nickname: "Ann" },
    type: "text",
    content: "",
    attachments: [],
    created_at: "2025-03-14T10:00:00.000Z",
    ...fields,
  };
}

/** The same message as the client reads it. */
export function readMessage(wire: Record<string, unknown>): Message {
  const message = normalizeMessage(wire);
  if (message === null) throw new Error("the fixture message did not normalise");
  return message;
}
