import { beforeAll, describe, expect, it } from "vitest";

import { StorageClient } from "../server/storage";
import { boardVideoUrl, isMediaAttachment, isVideoAttachment, mediaAspectRatio } from "./boardMedia";
import { attachment } from "./testing/records";

const STORAGE = "http://127.0.0.1:8081";

beforeAll(() => StorageClient.client().initialize(STORAGE));

describe("which attachments are drawn inline", () => {
  it.each([
    { type: "image", mime_type: "", media: true, video: false },
    { type: "video", mime_type: "", media: true, video: true },
    { type: "document", mime_type: "image/png", media: true, video: false },
    { type: "document", mime_type: "video/mp4", media: true, video: true },
    { type: "", mime_type: "video/webm", media: true, video: true },
    { type: "document", mime_type: "application/pdf", media: false, video: false },
    { type: "", mime_type: "", media: false, video: false },
  ])("type $type, mime $mime_type: media $media, video $video", ({ type, mime_type, media, video }) => {
    const shown = attachment({ type, mime_type });
    expect(isMediaAttachment(shown)).toBe(media);
    expect(isVideoAttachment(shown)).toBe(video);
  });
});

describe("mediaAspectRatio", () => {
  it.each([
    { name: "a 3000 x 1000 image is framed 2:1", fields: { type: "image", width: 3000, height: 1000 }, ratio: 2 },
    { name: "a panorama is clamped to 2:1", fields: { type: "image", width: 5000, height: 500 }, ratio: 2 },
    { name: "a tall strip is clamped to 1:2", fields: { type: "image", width: 100, height: 900 }, ratio: 0.5 },
    { name: "a 4:3 photo keeps its shape", fields: { type: "image", width: 800, height: 600 }, ratio: 4 / 3 },
    { name: "a video without size is 16:9", fields: { type: "video", width: 0, height: 0 }, ratio: 16 / 9 },
    { name: "a video with a width only is 16:9", fields: { mime_type: "video/mp4", width: 640 }, ratio: 16 / 9 },
    { name: "an image without size is square", fields: { type: "image", width: 0, height: 0 }, ratio: 1 },
    { name: "negative sizes count as none", fields: { type: "image", width: -4, height: -2 }, ratio: 1 },
  ])("$name", ({ fields, ratio }) => {
    expect(mediaAspectRatio(attachment(fields))).toBeCloseTo(ratio, 6);
  });
});

describe("boardVideoUrl", () => {
  it.each([
    { path: "boards/b1/clip.mp4", url: `${STORAGE}/boards/b1/clip.mp4#t=0.1` },
    { path: "https://cdn.example/clip.mp4", url: "https://cdn.example/clip.mp4#t=0.1" },
    // Not a web address: read as a path on the storage server, never fetched as it is.
    { path: "file:///etc/passwd", url: `${STORAGE}/file%3A///etc/passwd#t=0.1` },
    { path: "", url: "" },
    { path: null, url: "" },
  ])("$path -> $url", ({ path, url }) => {
    expect(boardVideoUrl(path)).toBe(url);
  });
});
