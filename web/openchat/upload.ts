// Uploads an open-chat photo through the presign endpoint.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the store's owner */
import type { OpenChatPhotoType } from "./types";

export interface OpenChatUpload {
  path: string;
  width?: number;
  height?: number;
}

export function uploadOpenChatFile(
  _roomId: string,
  _blob: Blob,
  _fileName: string,
  _type?: OpenChatPhotoType,
): Promise<OpenChatUpload> {
  return Promise.reject(new Error("open chat upload: not built yet"));
}
