import { describe, expect, it } from "vitest";

import { StorageClient } from "../server/storage";
import { isStorageMedia, localPreviewSrc, photoDetailSrc, photoFullscreenSrc, stickerImageSrc } from "./mediaUrls";
import { message } from "./testing/fakeRoomController";

function storage(): StorageClient {
  const client = new StorageClient();
  client.initialize("http://127.0.0.1:8081", { signSecret: "secret" });
  return client;
}

describe("only storage media is loaded", () => {
  it.each<[string, boolean]>([
    ["rooms/r1/photo.jpg", true],
    ["/rooms/r1/photo.jpg", true],
    ["http://127.0.0.1:8081/rooms/r1/photo.jpg", true],
    ["http://127.0.0.1:8082/rooms/r1/photo.jpg", false],
    ["https://127.0.0.1:8081/rooms/r1/photo.jpg", false],
    ["https://tracker.example/pixel.png", false],
    ["//tracker.example/pixel.png", false],
    ["\\\\tracker.example\\pixel.png", false],
    ["data:image/png;base64,AAAA", false],
    ["blob:http://127.0.0.1:8081/abc", false],
    ["javascript:alert(1)", false],
    ["", false],
  ])("%s -> %s", (url, expected) => {
    expect(isStorageMedia(url, storage())).toBe(expected);
  });

  it("loads nothing before the storage client knows its server", () => {
    expect(isStorageMedia("rooms/r1/photo.jpg", new StorageClient())).toBe(false);
  });
});

describe("the URLs built for allowed media are signed on the storage server", () => {
  const client = storage();
  it.each([
    ["sticker", stickerImageSrc(message({ type: "sticker", metadata: { image_url: "stickers/p1/s1.png" } }), client)],
    ["photo detail", photoDetailSrc("rooms/r1/a.jpg", 720, client)],
    ["full screen", photoFullscreenSrc("http://127.0.0.1:8081/rooms/r1/a.jpg", client)],
  ])("%s", (_, src) => {
    expect(src).not.toBeNull();
    const url = new URL(src ?? "");
    expect(url.origin).toBe("http://127.0.0.1:8081");
    expect(url.searchParams.get("sig")).not.toBeNull();
  });

  it.each([
    [
      "sticker",
      stickerImageSrc(message({ type: "sticker", metadata: { image_url: "http://127.0.0.1:8090/s.png" } }), client),
    ],
    ["sticker without an image", stickerImageSrc(message({ type: "sticker", metadata: {} }), client)],
    ["photo detail", photoDetailSrc("https://elsewhere.example/a.jpg", 720, client)],
    ["full screen", photoFullscreenSrc("https://elsewhere.example/a.jpg", client)],
  ])("%s elsewhere gives nothing", (_, src) => {
    expect(src).toBeNull();
  });
});

it.each<[string, string | null]>([
  ["blob:http://localhost/1234", "blob:http://localhost/1234"],
  ["https://elsewhere.example/a.jpg", null],
])("a pending preview %s", (url, expected) => {
  expect(localPreviewSrc(url)).toBe(expected);
});
