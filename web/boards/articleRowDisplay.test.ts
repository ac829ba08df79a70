import { describe, expect, it } from "vitest";

import { firstContentLine, firstImageAttachment, isManageable, rowCounts, rowCountTexts } from "./articleRowDisplay";
import { article } from "./testing/articleFixture";

const IMAGE = { original_url: "board/a.jpg", type: "image", mime_type: "image/jpeg" };
const IMAGE_BY_MIME = { original_url: "board/b.png", type: "", mime_type: "image/png" };
const PDF = { original_url: "board/c.pdf", type: "document", mime_type: "application/pdf" };
const VIDEO = { original_url: "board/d.mp4", type: "document", mime_type: "video/mp4" };

describe("row counts", () => {
  it.each<[string, Record<string, unknown>, string[]]>([
    ["nothing to count", {}, []],
    ["images by type or MIME type", { attachments: [IMAGE, IMAGE_BY_MIME] }, ["🖼 2"]],
    ["other files, videos among them", { attachments: [PDF, VIDEO, IMAGE] }, ["🖼 1", "📎 2"]],
    ["comments only", { comment_count: 3 }, ["💬 3"]],
    ["a wrong-typed comment count", { comment_count: "many" }, []],
  ])("%s", (_case, fields, texts) => {
    expect(rowCountTexts(rowCounts(article("a", fields)))).toEqual(texts);
  });

  it("uses the first image, not the first attachment, as the thumbnail", () => {
    expect(firstImageAttachment(article("a", { attachments: [PDF, IMAGE_BY_MIME, IMAGE] }))?.original_url).toBe(
      "board/b.png",
    );
    expect(firstImageAttachment(article("a", { attachments: [PDF] }))).toBeNull();
  });
});

describe("first content line", () => {
  it.each<[string, string | null]>([
    ["", null],
    ["  \n\t ", null],
    ["One\nTwo", "One"],
    ["\n\n  Later line  \nmore", "Later line"],
    ["Windows\r\nline", "Windows"],
  ])("%j -> %j", (content, line) => {
    expect(firstContentLine(content)).toBe(line);
  });
});

describe("manageable rows", () => {
  it.each<[string, string, boolean, boolean]>([
    ["the author", "u-author", false, true],
    ["a manager", "u-other", true, true],
    ["someone else", "u-other", false, false],
  ])("%s", (_case, userId, canManage, expected) => {
    expect(isManageable(article("a"), userId, canManage)).toBe(expected);
  });

  it("does not take an article without an author for the user's own", () => {
    expect(isManageable(article("a", { author_id: null }), "", false)).toBe(false);
  });
});
