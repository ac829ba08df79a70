// What a forward sends: the files of the message that live on the storage
// server (by their storage paths, so the server keeps one copy) and its
// text. Files hosted elsewhere cannot be sent on by path; a message left
// with neither files nor text has nothing to forward.
import type { ForwardedFile, SendMessageParams } from "../server/rpcCatalogue";
import type { Attachment, Message, MessageType } from "../server/records";
import { MediaUrl, StorageClient } from "../server/storage";

const MESSAGE_TYPES: ReadonlySet<string> = new Set<MessageType>([
  "text",
  "image",
  "video",
  "file",
  "audio",
  "album",
  "sticker",
  "poll",
  "checklist",
  "system",
  "e2e",
]);

function isMessageType(type: string): type is MessageType {
  return MESSAGE_TYPES.has(type);
}

/**
 * The storage path of a URL on the storage server at `storageBase`: null
 * for an empty or unparsable URL, one on another origin, or one without a
 * path. A bare storage path (as attachments may carry) is made absolute on
 * the storage server first; `storageBase` is the base the storage client
 * was initialised with. The path's segments are decoded, as upload answers
 * give them.
 */
export function storagePathFromUrl(url: string, storageBase: string): string | null {
  if (url.trim() === "") return null;
  let parsed: URL;
  let base: URL;
  try {
    parsed = new URL(MediaUrl.toAbsolute(url));
    base = new URL(storageBase);
  } catch {
    return null;
  }
  if (parsed.origin !== base.origin) return null;
  let path: string;
  try {
    path = parsed.pathname.replace(/^\/+/, "").split("/").map(decodeURIComponent).join("/");
  } catch {
    return null;
  }
  return path === "" ? null : path;
}

function isVideo(attachment: Attachment): boolean {
  return attachment.type === "video" || attachment.mime_type.startsWith("video/");
}

function forwardedFile(attachment: Attachment, storageBase: string): ForwardedFile | null {
  const url = storagePathFromUrl(attachment.original_url, storageBase);
  if (url === null) return null;
  const file: ForwardedFile = { url, file_name: attachment.filename };
  const present = (value: number | undefined): value is number => value !== undefined && value !== 0;
  if (present(attachment.width)) file.width = attachment.width;
  if (present(attachment.height)) file.height = attachment.height;
  if (present(attachment.size)) file.file_size = attachment.size;
  if (present(attachment.duration)) file.duration = attachment.duration;
  if (isVideo(attachment)) {
    const thumbnail = storagePathFromUrl(attachment.thumbnail_url, storageBase);
    if (thumbnail !== null && thumbnail !== url) file.thumbnail_url = thumbnail;
  }
  return file;
}

/** The message's files that can go along with a forward, in their order. */
export function forwardFiles(message: Message, storageBase: string): ForwardedFile[] {
  return message.attachments
    .map((attachment) => forwardedFile(attachment, storageBase))
    .filter((file): file is ForwardedFile => file !== null);
}

/**
 * The send that forwards `message` to `channelId`, or null when there is
 * nothing to forward (no file on the storage server and a blank text).
 */
export function forwardParams(message: Message, channelId: string, storageBase: string): SendMessageParams | null {
  const files = forwardFiles(message, storageBase);
  const content = message.content;
  if (files.length === 0 && content.trim() === "") return null;
  const withFiles = files.length > 0;
  const type: MessageType = withFiles ? (isMessageType(message.type) ? message.type : "file") : "text";
  return {
    channel_id: channelId,
    type,
    content,
    ...(withFiles ? { files } : {}),
    metadata: { forwarded: true },
  };
}

/** Whether Forward is offered for the message: it has something to send on. */
export function canForward(message: Message, storageBase: string): boolean {
  return forwardParams(message, "", storageBase) !== null;
}

/** The storage server's base URL; empty where the storage client is not set up (nothing is on it then). */
export function storageBase(): string {
  try {
    return StorageClient.client().ensureInitialized();
  } catch {
    return "";
  }
}
