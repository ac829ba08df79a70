import { beforeAll, describe, expect, it } from "vitest";

import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { albumCells } from "./albumCells";
import { mediaUrlWithAuth } from "./mediaUrl";

const BASE = "https://storage.test";
let storage: StorageClient;

beforeAll(() => {
  storage = new StorageClient();
  storage.initialize(BASE, { signSecret: "test-key" });
  storage.now = () => Date.UTC(2026, 0, 1, 12);
});

const photo = (n: number, extra: Partial<Attachment> = {}): Attachment => ({
  id: `a${n}`,
  type: "image",
  mime_type: "image/jpeg",
  original_url: `chat/c1/p${n}.jpg`,
  thumbnail_url: `chat/c1/p${n}_t.jpg`,
  filename: `p${n}.jpg`,
  size: 10,
  ...extra,
});
const photos = (count: number) => Array.from({ length: count }, (_, i) => photo(i + 1));

/** The transform segment and object path of a cell's URL. */
function rendition(src: string): string {
  const url = new URL(src);
  expect(url.origin).toBe(BASE);
  expect(url.searchParams.get("sig")).not.toBeNull();
  return url.pathname;
}

describe("albumCells", () => {
  it.each([
    // attachments, widths of the shown cells, the last cell's label
    [1, [600], null],
    [2, [400, 400], null],
    [3, [600, 400, 400], null],
    [4, [400, 400, 400, 400], null],
    [5, [400, 400, 400, 400], "+2"],
    [6, [400, 400, 400, 400], "+3"],
  ])("%i attachments: cells %j, the fourth reads %j", (count, widths, label) => {
    const cells = albumCells(photos(count), storage);
    expect(cells.map((cell) => rendition(cell.src).split("/")[2])).toEqual(
      widths.map((width) => `w_${width},c_cover,q_80,f_webp`),
    );
    expect(cells.map((cell) => cell.moreLabel)).toEqual([...widths.slice(1).map(() => null), label]);
  });

  it.each([
    ["a picture shows itself", photo(1), "/chat/w_400,c_cover,q_80,f_webp/c1/p1.jpg", false],
    [
      "a picture without its own URL shows its still",
      photo(1, { original_url: "" }),
      "/chat/w_400,c_cover,q_80,f_webp/c1/p1_t.jpg",
      false,
    ],
    [
      "a video shows its still",
      photo(1, { type: "video", mime_type: "video/mp4" }),
      "/chat/w_400,c_cover,q_80,f_webp/c1/p1_t.jpg",
      true,
    ],
    [
      "a video without a still shows itself",
      photo(1, { type: "", mime_type: "video/mp4", thumbnail_url: "" }),
      "/chat/w_400,c_cover,q_80,f_webp/c1/p1.jpg",
      true,
    ],
  ])("%s", (_, attachment, path, isVideo) => {
    const [, cell] = albumCells([photo(9), attachment], storage);
    expect(rendition(cell.src)).toBe(path);
    expect(cell.isVideo).toBe(isVideo);
  });

  it("a cell with neither URL asks for the signed empty path (and so fails to load)", () => {
    const [cell] = albumCells([photo(1, { original_url: "", thumbnail_url: "" })], storage);
    expect(cell.src).toBe(storage.getListThumbnailUrl(mediaUrlWithAuth("", storage), 600));
    expect(new URL(cell.src).searchParams.get("sig")).not.toBeNull();
  });
});

describe("mediaUrlWithAuth", () => {
  it.each([
    ["a storage path is made absolute and signed", "chat/c1/a b.pdf", `${BASE}/chat/c1/a%20b.pdf`, true],
    ["a storage URL is signed", `${BASE}/chat/c1/x.pdf`, `${BASE}/chat/c1/x.pdf`, true],
    ["a public path stays unsigned", "public/fonts/manifest.json", `${BASE}/public/fonts/manifest.json`, false],
    ["another host's URL is left alone", "https://example.com/x.png", "https://example.com/x.png", false],
  ])("%s", (_, input, base, signed) => {
    const url = mediaUrlWithAuth(input, storage);
    expect(url.split("?")[0]).toBe(base);
    expect(new URL(url).searchParams.has("sig")).toBe(signed);
  });
});
