import { beforeAll, describe, expect, it } from "vitest";

import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { canForward, forwardParams, storagePathFromUrl } from "./forwardFiles";
import { msg } from "./testing/messages";

const BASE = "http://127.0.0.1:8081";

beforeAll(() => {
  StorageClient.client().initialize(BASE);
});

function attachment(fields: Partial<Attachment>): Attachment {
  return {
    id: "a1",
    type: "image",
    mime_type: "image/jpeg",
    original_url: "chat/c1/photo.jpg",
    thumbnail_url: "",
    filename: "photo.jpg",
    size: 2048,
    ...fields,
  };
}

describe("storagePathFromUrl", () => {
  it.each([
    { name: "an absolute URL on the storage server", url: `${BASE}/chat/c1/a.jpg`, path: "chat/c1/a.jpg" },
    { name: "a signed rendition keeps only its path", url: `${BASE}/chat/c1/a.jpg?sig=x&exp=1`, path: "chat/c1/a.jpg" },
    { name: "a bare storage path", url: "chat/c1/a.jpg", path: "chat/c1/a.jpg" },
    { name: "a bare path with a leading slash", url: "/chat/c1/a.jpg", path: "chat/c1/a.jpg" },
    { name: "an encoded name, decoded", url: `${BASE}/chat/c1/%ED%8C%8C%EC%9D%BC%20a.jpg`, path: "chat/c1/파일 a.jpg" },
    { name: "another origin", url: "https://cdn.example.org/chat/c1/a.jpg", path: null },
    { name: "the storage host on another port", url: "http://127.0.0.1:9999/chat/c1/a.jpg", path: null },
    { name: "a data URL", url: "data:image/png;base64,AAAA", path: null },
    { name: "an empty URL", url: "", path: null },
    { name: "only spaces", url: "   ", path: null },
    { name: "the server's root", url: `${BASE}/`, path: null },
    { name: "a broken escape", url: `${BASE}/chat/%E0%A4%A`, path: null },
  ])("$name", ({ url, path }) => {
    expect(storagePathFromUrl(url, BASE)).toBe(path);
  });
});

describe("forwardParams", () => {
  it("sends a photo message's storage paths with its type, caption and the forwarded mark", () => {
    const message = msg(1, {
      type: "album",
      content: "holiday",
      attachments: [
        attachment({ original_url: "chat/c1/one.jpg", filename: "one.jpg", width: 800, height: 600 }),
        attachment({ id: "a2", original_url: `${BASE}/chat/c1/two.jpg`, filename: "two.jpg", size: 0 }),
      ],
    });
    expect(forwardParams(message, "c-target", BASE)).toEqual({
      channel_id: "c-target",
      type: "album",
      content: "holiday",
      files: [
        { url: "chat/c1/one.jpg", file_name: "one.jpg", width: 800, height: 600, file_size: 2048 },
        { url: "chat/c1/two.jpg", file_name: "two.jpg" },
      ],
      metadata: { forwarded: true },
    });
  });

  it("keeps a video's own thumbnail and its duration, but not a thumbnail that is the video itself", () => {
    const video = attachment({
      type: "video",
      mime_type: "video/mp4",
      original_url: "chat/c1/clip.mp4",
      thumbnail_url: "chat/c1/clip.jpg",
      filename: "clip.mp4",
      duration: 12,
    });
    const same = attachment({ ...video, id: "a2", thumbnail_url: `${BASE}/chat/c1/clip.mp4` });
    const params = forwardParams(msg(1, { type: "video", attachments: [video, same] }), "c-target", BASE);
    expect(params && "files" in params ? params.files : null).toEqual([
      {
        url: "chat/c1/clip.mp4",
        file_name: "clip.mp4",
        file_size: 2048,
        duration: 12,
        thumbnail_url: "chat/c1/clip.jpg",
      },
      { url: "chat/c1/clip.mp4", file_name: "clip.mp4", file_size: 2048, duration: 12 },
    ]);
  });

  it("sends the text alone, as a text, when the files are hosted elsewhere", () => {
    const message = msg(1, {
      type: "image",
      content: "look",
      attachments: [attachment({ original_url: "https://cdn.example.org/a.jpg" })],
    });
    expect(forwardParams(message, "c-target", BASE)).toEqual({
      channel_id: "c-target",
      type: "text",
      content: "look",
      metadata: { forwarded: true },
    });
  });

  it.each([
    { name: "a text message", fields: { content: "hello" }, offered: true },
    {
      name: "a photo without a caption",
      fields: { type: "image", content: "", attachments: [attachment({})] },
      offered: true,
    },
    { name: "a blank text", fields: { content: "  \n " }, offered: false },
    {
      name: "a photo hosted elsewhere without a caption",
      fields: {
        type: "image",
        content: "",
        attachments: [attachment({ original_url: "https://cdn.example.org/a.jpg" })],
      },
      offered: false,
    },
  ])("$name: Forward offered $offered", ({ fields, offered }) => {
    const message = msg(1, fields);
    expect(canForward(message, BASE)).toBe(offered);
    expect(forwardParams(message, "c-target", BASE) !== null).toBe(offered);
  });
});
