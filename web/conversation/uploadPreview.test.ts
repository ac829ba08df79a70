import { describe, expect, it } from "vitest";
import { previewBox } from "./uploadPreview";

describe("previewBox", () => {
  it.each([
    ["a wide photo is held to 280 px wide", { width: 4000, height: 3000 }, false, { width: 280, height: 210 }],
    ["a tall photo is held to 300 px high", { width: 1000, height: 3000 }, false, { width: 100, height: 300 }],
    ["a small photo is never enlarged", { width: 120, height: 80 }, false, { width: 120, height: 80 }],
    ["a 1080p video is held to 320 px wide", { width: 1920, height: 1080 }, true, { width: 320, height: 180 }],
    ["an unreadable photo", null, false, { width: 280, height: 300 }],
    ["an unreadable video", null, true, { width: 320, height: 180 }],
    ["a video reporting no size", { width: 0, height: 0 }, true, { width: 320, height: 180 }],
  ])("%s", (_name, natural, isVideo, box) => {
    expect(previewBox(natural, isVideo)).toEqual(box);
  });
});
