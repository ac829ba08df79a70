import { describe, expect, it } from "vitest";
import {
  firstOverLimit,
  formatByteSize,
  MAX_IMAGE_BYTES,
  MAX_VIDEO_BYTES,
  messageTypeOf,
  outgoingFile,
  planAttachments,
  type AttachmentPlan,
  thumbnailNameOf,
  UploadProgress,
  withJpgExtension,
} from "./uploadRules";

const MB = 1024 * 1024;
const file = (name: string, type: string, size = 1) => ({ name, type, size });

describe("formatByteSize", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1024 * 1024 - 1, "1023 KB"],
    [1024 * 1024, "1.0 MB"],
    [1.55 * MB, "1.6 MB"],
    [1024 ** 3 - 1, "1024.0 MB"],
    [1024 ** 3, "1.00 GB"],
    [2.5 * 1024 ** 3, "2.50 GB"],
  ])("%d bytes -> %s", (bytes, text) => {
    expect(formatByteSize(bytes)).toBe(text);
  });
});

describe("size limits", () => {
  it.each([
    ["a 60 MB photo is refused as a photo", [file("a.jpg", "image/jpeg", 60 * MB)], "image"],
    ["a 60 MB video is accepted", [file("a.mp4", "video/mp4", 60 * MB)], null],
    ["a photo of exactly 50 MiB is accepted", [file("a.png", "image/png", MAX_IMAGE_BYTES)], null],
    ["a video over 1 GiB is refused", [file("a.mp4", "video/mp4", MAX_VIDEO_BYTES + 1)], "video"],
    ["a 2 GB archive is refused as a file", [file("a.zip", "application/zip", 2 * 1024 ** 3)], "file"],
    [
      "the first file over its limit names the kind",
      [file("a.pdf", "application/pdf", 3 * 1024 ** 3), file("b.jpg", "image/jpeg", 60 * MB)],
      "file",
    ],
  ])("%s", (_name, files, kind) => {
    expect(firstOverLimit(files)).toBe(kind);
  });
});

describe("planning the dialog's files", () => {
  const photos = [1, 2, 3, 4, 5].map((i) => file(`p${i}.jpg`, "image/jpeg"));
  const videos = [file("v1.mp4", "video/mp4"), file("v2.mov", "video/quicktime")];
  const pdf = file("doc.pdf", "application/pdf");
  const names = (plan: AttachmentPlan<{ name: string; type: string }>) =>
    plan.batches.map((batch) => ({ ...batch, files: batch.files.map((f) => f.name) }));

  it("splits five photos, two videos and a PDF into four messages, caption and reply with the album", () => {
    const plan = planAttachments(
      [videos[0], pdf, ...photos.slice(0, 2), videos[1], ...photos.slice(2)].filter((f) => f !== undefined),
      "look",
      "r1",
    );
    expect(plan.captionAlone).toBeNull();
    expect(names(plan)).toEqual([
      { files: ["p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"], caption: "look", replyToId: "r1" },
      { files: ["v1.mp4"] },
      { files: ["v2.mov"] },
      { files: ["doc.pdf"] },
    ]);
  });

  it.each([
    ["only a PDF: the caption goes alone", [pdf], "hi", "hi", [{ files: ["doc.pdf"], replyToId: "r1" }]],
    ["no caption: nothing goes alone", [pdf], "", null, [{ files: ["doc.pdf"], replyToId: "r1" }]],
    [
      "a PDF and a video: the video carries the caption, the PDF the reply",
      [file("b.pdf", "application/pdf"), file("v.mp4", "video/mp4")],
      "hi",
      null,
      [{ files: ["v.mp4"], caption: "hi", replyToId: "r1" }, { files: ["b.pdf"] }],
    ],
  ])("%s", (_name, items, caption, alone, batches) => {
    const plan = planAttachments(items, caption, "r1");
    expect(plan.captionAlone).toBe(alone);
    expect(names(plan)).toEqual(batches);
  });

  it.each([
    [[file("a.jpg", "image/jpeg")], "image"],
    [[file("a.jpg", "image/jpeg"), file("b.gif", "image/gif")], "album"],
    [[file("a.webm", "video/webm")], "video"],
    [[file("a.txt", "text/plain")], "file"],
  ])("a batch of %j is a message of type %s", (files, type) => {
    expect(messageTypeOf(files)).toBe(type);
  });
});

describe("UploadProgress", () => {
  it("counts finished files, whatever order they finish in, and never drops", () => {
    const progress = new UploadProgress(3);
    // The third file finishing first must not show 0.9 and then fall back.
    expect([progress.fileFinished(), progress.fileFinished(), progress.fileFinished()]).toEqual(
      [0.3, 0.6, 0.9].map((v) => expect.closeTo(v, 10) as unknown),
    );
    expect(progress.fileProgress(0.5)).toBeCloseTo(0.9, 10);
  });

  it("follows a single file's own progress up to 0.9 and never drops", () => {
    const progress = new UploadProgress(1);
    expect([0.5, 0.25, 1, 2].map((p) => progress.fileProgress(p))).toEqual([0.45, 0.45, 0.9, 0.9]);
    expect(progress.fileFinished()).toBe(0.9);
  });
});

describe("uploaded file fields", () => {
  it("fills the message's file with zeros for missing sizes and a thumbnail only when present", () => {
    expect(outgoingFile({ file_path: "c/a.pdf", filename: "a.pdf", size: 9, mime_type: "application/pdf" })).toEqual({
      url: "c/a.pdf",
      file_name: "a.pdf",
      width: 0,
      height: 0,
      file_size: 9,
    });
    expect(
      outgoingFile({
        file_path: "c/v.mp4",
        filename: "v.mp4",
        size: 9,
        mime_type: "video/mp4",
        width: 4,
        height: 3,
        thumbnail_url: "c/v_thumb.jpg",
      }),
    ).toMatchObject({ width: 4, height: 3, thumbnail_url: "c/v_thumb.jpg" });
  });

  it.each([
    ["photo.heic", "photo.jpg", "photo_thumb.jpg"],
    ["archive.tar.gz", "archive.tar.jpg", "archive.tar_thumb.jpg"],
    ["noext", "noext.jpg", "noext_thumb.jpg"],
    [".hidden", ".hidden.jpg", ".hidden_thumb.jpg"],
  ])("%s -> %s and %s", (name, jpg, thumb) => {
    expect(withJpgExtension(name)).toBe(jpg);
    expect(thumbnailNameOf(name)).toBe(thumb);
  });
});
