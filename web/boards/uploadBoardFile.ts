// Uploading one board attachment to storage through the presign endpoint,
// with a poster image for a video.

export interface BoardUpload {
  path: string;
  width?: number;
  height?: number;
  thumbnailPath?: string;
}

export function uploadBoardFile(file: File): Promise<BoardUpload> {
  void file;
  return Promise.reject(new Error("not built yet"));
}
