// What the gallery makes of one item and of the hand-off: the seek of a
// playing video, the proposed save name (the sender chose it), the strip's
// thumbnails, and which stored records open a gallery at all.
import { beforeAll, describe, expect, it } from "vitest";

import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { parseGalleryHandOff } from "./galleryHandOff";
import { isGalleryVideo, seekTarget, stripThumbnailUrl } from "./galleryMedia";
import { proposedSaveName } from "./openCacheNames";

const BASE = "http://127.0.0.1:8081";

beforeAll(() => {
  StorageClient.client().initialize(BASE);
});

function attachment(fields: Partial<Attachment> = {}): Attachment {
  return {
    id: "a1",
    type: "image",
    mime_type: "image/jpeg",
    original_url: `${BASE}/chat/c1/p.jpg`,
    thumbnail_url: "",
    filename: "p.jpg",
    size: 1,
    ...fields,
  };
}

describe("a seek key on a playing video", () => {
  it.each([
    { current: 5, delta: 10, duration: 60, expected: 15 },
    { current: 55, delta: 10, duration: 60, expected: 60 },
    { current: 4, delta: -10, duration: 60, expected: 0 },
    { current: 30, delta: 10, duration: Number.NaN, expected: 40 },
    { current: 30, delta: 10, duration: Infinity, expected: 40 },
  ])("from $current by $delta with length $duration lands at $expected", ({ current, delta, duration, expected }) => {
    expect(seekTarget(current, delta, duration)).toBe(expected);
  });
});

describe("the name the save dialog proposes", () => {
  it.each([
    { filename: "holiday.jpg", expected: "holiday.jpg" },
    { filename: "", expected: "download" },
    { filename: "../../.config/autostart/x.desktop", expected: "_.._.config_autostart_x.desktop" },
    { filename: "/home/x/.profile", expected: "_home_x_.profile" },
    { filename: "..", expected: "file" },
    { filename: ".bashrc", expected: "bashrc" },
    { filename: "\u202Etxt.exe", expected: "txt.exe" },
    { filename: `${"n".repeat(5001)}.zip`, expected: `${"n".repeat(236)}.zip` },
  ])("$filename -> $expected", ({ filename, expected }) => {
    expect(proposedSaveName(attachment({ filename }).filename)).toBe(expected);
  });
});

describe("what an item is and its strip thumbnail", () => {
  it.each([
    { fields: { type: "video", mime_type: "" }, video: true },
    { fields: { type: "", mime_type: "video/mp4" }, video: true },
    { fields: { type: "image", mime_type: "image/png" }, video: false },
  ])("$fields is a video: $video", ({ fields, video }) => {
    expect(isGalleryVideo(attachment(fields))).toBe(video);
  });

  it.each([
    { name: "a photo by its original", fields: {}, expected: `${BASE}/chat/w_96,h_96,c_cover,q_80,f_webp/c1/p.jpg` },
    {
      name: "a photo without its original by its thumbnail",
      fields: { original_url: "", thumbnail_url: "chat/c1/t.jpg" },
      expected: `${BASE}/chat/w_96,h_96,c_cover,q_80,f_webp/c1/t.jpg`,
    },
    {
      name: "a video by its still",
      fields: { type: "video", mime_type: "video/mp4", thumbnail_url: `${BASE}/chat/c1/v.jpg` },
      expected: `${BASE}/chat/w_96,h_96,c_cover,q_80,f_webp/c1/v.jpg`,
    },
    { name: "a video without a still: none", fields: { type: "video", mime_type: "video/mp4" }, expected: null },
  ])("$name", ({ fields, expected }) => {
    expect(stripThumbnailUrl(attachment(fields))).toBe(expected);
  });
});

describe("reading the hand-off", () => {
  const stored = (index: unknown, items: unknown[] = [{ attachment: attachment(), messageId: "m1" }]) =>
    JSON.stringify({ items, index });

  it("keeps the items and their start, clamped into the list", () => {
    const two = [
      { attachment: attachment(), messageId: "m1", senderName: "Bob", time: "9:00" },
      { attachment: attachment({ id: "a2" }), messageId: "m2", senderName: "Bob", time: "9:01" },
    ];
    expect(parseGalleryHandOff(stored(1, two))).toEqual({ items: two, index: 1 });
    expect(parseGalleryHandOff(stored(9, two))?.index).toBe(1);
    expect(parseGalleryHandOff(stored(-2, two))?.index).toBe(0);
  });

  it.each([
    { name: "nothing stored", text: null },
    { name: "not JSON", text: "{items: oops" },
    { name: "a list, not a record", text: "[]" },
    { name: "no items", text: stored(0, []) },
    { name: "an item without its attachment", text: stored(0, [{ messageId: "m1" }]) },
    { name: "an attachment without its URL", text: stored(0, [{ attachment: { id: "a1" }, messageId: "m1" }]) },
  ])("refuses $name", ({ text }) => {
    expect(parseGalleryHandOff(text)).toBeNull();
  });
});
