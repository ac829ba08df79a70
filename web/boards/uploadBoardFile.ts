// Uploading one board attachment to storage through the presign endpoint,
// with a poster image for a video.
import { stripImageLocation, uploadPreparation } from "../media";
import { appFetch, uploadFetch } from "../server/appFetch";
import { AUTH_EXPIRED, jsonInit } from "../server/rest";
import { serverConfig } from "../server/serverConfig";
import { objectStorePut } from "../server/storage";
import { getAccessToken, refreshAccessToken } from "../server/tokens";

export interface BoardUpload {
  path: string;
  width?: number;
  height?: number;
  thumbnailPath?: string;
}

interface Ticket {
  uploadUrl: string;
  filePath: string;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function usableToken(token: string | null): token is string {
  return token !== null && token !== "";
}

function presignRequest(filename: string, token: string): RequestInit {
  const init = jsonInit({ filename, type: "board" });
  const headers = new Headers(init.headers);
  headers.set("Authorization", `Bearer ${token}`);
  return { ...init, headers };
}

/**
 * Asks the API server for a storage target. Without a token, before or after
 * the one refresh a 401 earns, the call fails as expired: a request with an
 * empty bearer would only be refused and tells the server nothing.
 */
async function presign(filename: string): Promise<Ticket> {
  const url = `${serverConfig.apiUrl}/api/v1/files/presign`;
  const token = getAccessToken();
  if (!usableToken(token)) throw new Error(AUTH_EXPIRED);
  let response = await appFetch(url, presignRequest(filename, token));
  if (response.status === 401) {
    await response.body?.cancel().catch(() => {});
    const renewed = await refreshAccessToken();
    if (!usableToken(renewed)) throw new Error(AUTH_EXPIRED);
    response = await appFetch(url, presignRequest(filename, renewed));
  }
  const text = await response.text().catch(() => "");
  if (!response.ok) throw new Error(`Presign failed: ${response.status} ${text}`);
  let answer: unknown;
  try {
    answer = JSON.parse(text);
  } catch {
    answer = null;
  }
  // Without both the target and the stored path the attachment could never be shown.
  if (
    !isObject(answer) ||
    typeof answer.upload_url !== "string" ||
    answer.upload_url === "" ||
    typeof answer.file_path !== "string" ||
    answer.file_path === ""
  ) {
    throw new Error(`Presign failed: ${response.status} ${text}`);
  }
  return { uploadUrl: answer.upload_url, filePath: answer.file_path };
}

/** Presign and PUT the bytes as the form field "file"; answers the stored path. */
async function store(body: Blob, filename: string): Promise<string> {
  const ticket = await presign(filename);
  const form = new FormData();
  form.append("file", body, filename);
  // File bytes take the web view's own fetch first: the shell path would carry
  // the whole body across the bridge.
  const put = await uploadFetch(ticket.uploadUrl, objectStorePut({ body: form }));
  if (!put.ok) throw new Error(`Upload failed: ${put.status}`);
  return ticket.filePath;
}

/** The video's name without its extension + "_thumb.jpg". */
export function posterName(videoName: string): string {
  const dot = videoName.lastIndexOf(".");
  const stem = dot > 0 ? videoName.slice(0, dot) : videoName;
  return `${stem}_thumb.jpg`;
}

async function uploadPoster(video: File, poster: Blob): Promise<string | undefined> {
  try {
    return await store(new Blob([poster], { type: "image/jpeg" }), posterName(video.name));
  } catch (error) {
    console.error("[Board] 동영상 썸네일 업로드 실패:", error instanceof Error ? error.message : error);
    return undefined;
  }
}

export async function uploadBoardFile(file: File): Promise<BoardUpload> {
  const isImage = file.type.startsWith("image/");
  const body = isImage ? await stripImageLocation(file) : file;
  const result: BoardUpload = { path: await store(body, file.name) };

  if (isImage) {
    const size = await (uploadPreparation.imageSize?.(file) ?? Promise.resolve(null)).catch(() => null);
    if (size !== null) {
      result.width = size.width;
      result.height = size.height;
    }
  } else if (file.type.startsWith("video/")) {
    const shot = await (uploadPreparation.captureVideoThumbnail?.(file) ?? Promise.resolve(null)).catch(
      (error: unknown) => {
        console.warn("[Board] 동영상 썸네일 생성 실패(무시):", error);
        return null;
      },
    );
    if (shot !== null) {
      if (shot.width > 0 && shot.height > 0) {
        result.width = shot.width;
        result.height = shot.height;
      }
      if (shot.image === null) console.warn("[Board] 동영상 썸네일 생성 실패(무시):", "no frame could be encoded");
      else {
        const poster = await uploadPoster(file, shot.image);
        if (poster !== undefined) result.thumbnailPath = poster;
      }
    }
  }
  return result;
}
