// What a photo field holds and how it reaches the server: left alone (not
// sent), a newly picked JPEG (uploaded first, then its path is sent) or
// removed (the empty path is sent).
import { getStoredUser } from "../../server/tokens";
import type { Fetcher } from "../../server/rest";
import type { StorageClient } from "../../server/storage";
import { cutToCodePoints, OPEN_CHAT_FIELD_LIMITS } from "../limits";
import type { OpenChatPhotoType, OpenChatRoomController } from "../types";

export type PhotoChoice =
  { kind: "unchanged" } | { kind: "picked"; blob: Blob; previewUrl: string } | { kind: "removed" };

export const UNCHANGED_PHOTO: PhotoChoice = { kind: "unchanged" };

/** The path to send: "" removes the photo, undefined leaves it as it is. */
export async function resolvePhotoChoice(
  choice: PhotoChoice,
  ctl: Pick<OpenChatRoomController, "uploadPhoto">,
  type: OpenChatPhotoType,
): Promise<string | undefined> {
  switch (choice.kind) {
    case "removed":
      return "";
    case "picked":
      return ctl.uploadPhoto(choice.blob, type);
    case "unchanged":
      return undefined;
  }
}

/** The picked photo's bytes, or null when the choice holds none. */
export function pickedBlob(choice: PhotoChoice): Blob | null {
  return choice.kind === "picked" ? choice.blob : null;
}

/** The account's nickname, cut to what a room nickname may hold. */
export function defaultRoomNickname(user = getStoredUser()): string {
  return cutToCodePoints(user?.nickname ?? "", OPEN_CHAT_FIELD_LIMITS.nickname);
}

export function accountAvatarUrl(user = getStoredUser()): string | null {
  const url = user?.avatar_url ?? null;
  return url === "" ? null : url;
}

const IMPORT_SIZE = 640;
const IMPORT_QUALITY = 0.88;

export interface PhotoImportDeps {
  storage: Pick<StorageClient, "getThumbnailUrl">;
  fetch: Fetcher;
  /** Re-encodes the fetched picture as JPEG at its own size. */
  reencode?: (picture: Blob) => Promise<Blob | null>;
}

/** The account photo as a fresh JPEG, or null on any failure (the caller keeps its choice). */
export async function importAccountPhoto(url: string, deps: PhotoImportDeps): Promise<Blob | null> {
  try {
    const response = await deps.fetch(deps.storage.getThumbnailUrl(url, IMPORT_SIZE));
    if (!response.ok) {
      console.warn("[OpenChat] importing the account photo failed:", response.status);
      return null;
    }
    return await (deps.reencode ?? reencodeAsJpeg)(await response.blob());
  } catch (error) {
    console.warn("[OpenChat] importing the account photo failed:", error);
    return null;
  }
}

async function reencodeAsJpeg(picture: Blob): Promise<Blob | null> {
  const bitmap = await createImageBitmap(picture);
  try {
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d");
    if (context === null) return null;
    context.drawImage(bitmap, 0, 0);
    return await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", IMPORT_QUALITY));
  } finally {
    bitmap.close();
  }
}
