// A message carrying real files, as another user's client would send it:
// each file (and its still) placed on the storage server under the
// channel's folder, then the message sent through `sendMessage`, so the
// attachments get ids and types the usual way and every member hears
// "message.new".
import { randomUUID } from "node:crypto";
import { HttpError } from "../lib/http.ts";
import type { ObjectStore } from "../objects/store.ts";
import type { RpcResult, Uuid } from "../records.ts";
import type { World } from "../world/world.ts";
import { RpcFault } from "./rpc/core.ts";
import type { SocketHub } from "./socket.ts";

export interface MessageFile {
  name: string;
  contentType: string;
  bytes: Buffer;
  width?: number;
  height?: number;
  duration?: number;
  /** A still shown in place of a video. */
  thumbnail?: { name: string; contentType: string; bytes: Buffer };
}

export interface FilesMessageInput {
  channelId: Uuid;
  senderId: Uuid;
  /** "file" when absent; "image", "video", "album" and "audio" as a client sends them. */
  type?: string;
  content?: string;
  files: MessageFile[];
}

/** A storage path no other file of the channel shares. */
function storagePathFor(channelId: Uuid, name: string): string {
  if (name === "" || name.includes("/")) throw new HttpError(400, "invalid_request", `bad file name ${name}`);
  return `chat/${channelId}/${randomUUID()}/${name}`;
}

export function storeMessageWithFiles(
  world: World,
  store: ObjectStore,
  hub: SocketHub,
  input: FilesMessageInput,
): RpcResult<"sendMessage"> {
  if (!world.users.has(input.senderId)) throw new HttpError(404, "not_found", "no such user");
  if (input.files.length === 0) throw new HttpError(400, "invalid_request", "files must not be empty");
  const files = input.files.map((file) => {
    const url = storagePathFor(input.channelId, file.name);
    store.put(url, file.bytes, file.contentType);
    const sent: Record<string, unknown> = { url, file_name: file.name, file_size: file.bytes.length };
    for (const key of ["width", "height", "duration"] as const) if (file[key] !== undefined) sent[key] = file[key];
    if (file.thumbnail !== undefined) {
      const still = storagePathFor(input.channelId, file.thumbnail.name);
      store.put(still, file.thumbnail.bytes, file.thumbnail.contentType);
      sent.thumbnail_url = still;
    }
    return sent;
  });
  try {
    return hub.callAs(input.senderId, "sendMessage", {
      channel_id: input.channelId,
      type: input.type ?? "file",
      content: input.content ?? "",
      files,
    });
  } catch (error) {
    if (error instanceof RpcFault) throw new HttpError(error.code, error.reason ?? "rpc_error", error.message);
    throw error;
  }
}
