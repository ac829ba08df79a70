// Uploads an open-chat photo through the presign endpoint: ask the API
// server for a target in the room, then PUT the file there.
import { isObject } from "../server/jsonRead";
import { authorizedFetch, jsonInit } from "../server/rest";
import { serverConfig } from "../server/serverConfig";
import { objectStorePut } from "../server/storage";
import { openChatFetch } from "./openChatLink";
import type { OpenChatPhotoType } from "./types";

export interface OpenChatUpload {
  path: string;
  width?: number;
  height?: number;
}

/** The body as JSON; an unreadable one counts as {}. */
async function readObject(response: Response): Promise<Record<string, unknown>> {
  try {
    const value: unknown = await response.json();
    return isObject(value) ? value : {};
  } catch {
    return {};
  }
}

export async function uploadOpenChatFile(
  roomId: string,
  blob: Blob,
  fileName: string,
  type?: OpenChatPhotoType,
): Promise<OpenChatUpload> {
  const body: Record<string, string> = { filename: fileName, channel_id: roomId };
  if (type !== undefined) body.type = type;
  const presign = await authorizedFetch(`${serverConfig.apiUrl}/api/v1/files/presign`, jsonInit(body), {
    fetcher: openChatFetch,
  });
  if (!presign.ok) throw new Error(`presign ${presign.status}`);
  const ticket = await readObject(presign);
  if (typeof ticket.upload_url !== "string" || ticket.upload_url === "") throw new Error(`presign ${presign.status}`);

  const form = new FormData();
  form.append("file", blob, fileName);
  const upload = await openChatFetch(ticket.upload_url, objectStorePut({ body: form }));
  if (!upload.ok) throw new Error(`upload ${upload.status}`);

  const answer = await readObject(upload);
  const data = isObject(answer.data) ? answer.data : {};
  const path = typeof data.path === "string" && data.path !== "" ? data.path : ticket.file_path;
  // Without a path the photo could never be shown: a failure, not a success with "".
  if (typeof path !== "string" || path === "") throw new Error("upload answered no path");
  const stored: OpenChatUpload = { path };
  if (typeof data.width === "number") stored.width = data.width;
  if (typeof data.height === "number") stored.height = data.height;
  return stored;
}
