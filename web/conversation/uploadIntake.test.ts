import { describe, expect, it } from "vitest";
import { itemsFromPaths, PHOTO_PICKER_EXTENSIONS, PHOTO_PICKER_MIME, type LocalFiles } from "./uploadIntake";

const MB = 1024 * 1024;

/** Local files by path and size; records which were read. */
function disk(sizes: Record<string, number>) {
  const read: string[] = [];
  const files: LocalFiles = {
    size: (path) => Promise.resolve(sizes[path] ?? 0),
    read: (path) => {
      read.push(path);
      return Promise.resolve(new Uint8Array(4));
    },
  };
  return { files, read };
}

describe("items from local paths", () => {
  it("reads only photos within their limit, after their size", async () => {
    const { files, read } = disk({ "/p/small.png": 4, "/p/huge.jpg": 60 * MB, "/v/clip.mp4": 900 * MB, "/d/a.pdf": 3 });
    const items = await itemsFromPaths(["/p/small.png", "/p/huge.jpg", "/v/clip.mp4", "/d/a.pdf"], files);

    expect(read).toEqual(["/p/small.png"]);
    expect(items.map(({ name, type, size, file }) => [name, type, size, file?.size ?? null])).toEqual([
      ["small.png", "image/png", 4, 4],
      ["huge.jpg", "image/jpeg", 60 * MB, null],
      ["clip.mp4", "video/mp4", 900 * MB, null],
      ["a.pdf", "application/pdf", 3, null],
    ]);
  });

  it("types by the picker's table, where a PDF is unknown", async () => {
    const { files } = disk({ "/d/a.pdf": 3 });
    const [item] = await itemsFromPaths(["/d/a.pdf"], files, PHOTO_PICKER_MIME);
    expect(item?.type).toBe("application/octet-stream");
    expect(PHOTO_PICKER_EXTENSIONS).toEqual([
      "jpg",
      "jpeg",
      "png",
      "gif",
      "webp",
      "heic",
      "heif",
      "bmp",
      "svg",
      "mp4",
      "mov",
      "avi",
      "mkv",
      "webm",
    ]);
  });
});
