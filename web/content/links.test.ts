/**
 * Cutting message text into addresses and plain runs, and the drag record
 * of a preview image: a stable id per URL and a file name from the URL.
 */
import { describe, expect, it } from "vitest";

import { hasLink, splitLinks } from "./LinkifiedText";
import { linkImageAttachment } from "./linkImageAttachment";

describe("splitLinks", () => {
  it.each<[string, string, ReturnType<typeof splitLinks>]>([
    ["no address", "hello there", [{ kind: "text", text: "hello there" }]],
    [
      "a trailing full stop belongs to the link",
      "see https://a.test/x.",
      [
        { kind: "text", text: "see " },
        { kind: "link", text: "https://a.test/x." },
      ],
    ],
    [
      "a link ends before <",
      "http://a.test/p<b>",
      [
        { kind: "link", text: "http://a.test/p" },
        { kind: "text", text: "<b>" },
      ],
    ],
    [
      "two links and the text between, across a line break",
      "https://a.test\nand http://b.test ok",
      [
        { kind: "link", text: "https://a.test" },
        { kind: "text", text: "\nand " },
        { kind: "link", text: "http://b.test" },
        { kind: "text", text: " ok" },
      ],
    ],
    ["a bare scheme is no link", "https:// x", [{ kind: "text", text: "https:// x" }]],
    [
      "other schemes are text",
      "javascript:alert(1) ftp://a.test",
      [{ kind: "text", text: "javascript:alert(1) ftp://a.test" }],
    ],
  ])("%s", (_, text, pieces) => {
    expect(splitLinks(text)).toEqual(pieces);
    expect(hasLink(text)).toBe(pieces.some((piece) => piece.kind === "link"));
  });

  it("gives the same answer on every call (no state left in the pattern)", () => {
    const text = "a https://a.test b";
    expect([hasLink(text), hasLink(text), splitLinks(text).length, splitLinks(text).length]).toEqual([
      true,
      true,
      3,
      3,
    ]);
  });
});

describe("linkImageAttachment", () => {
  it.each([
    ["https://a.test/img/Photo.JPG", "Photo.JPG"],
    ["https://a.test/img/my%20cat.png?size=large", "my cat.png"],
    ["https://a.test/img/100%25.webp", "100%.webp"],
    // A malformed escape: the segment is kept as it stands rather than failing.
    ["https://a.test/img/bad%E0%A4%A.png", "bad%E0%A4%A.png"],
    ["https://www.news.test/articles/42", "news.test"],
    ["https://cdn.test/image.png/", "cdn.test"],
    ["https://cdn.test/picture.tiff", "cdn.test"],
    ["not a url", "image"],
  ])("%s is named %s", (url, filename) => {
    expect(linkImageAttachment(url)).toMatchObject({ filename, type: "image", original_url: url });
  });

  it("has an id from the URL's hash: one per image URL", () => {
    // 5381, times 33 XOR each unit: "a" gives 177604 = 0x2b5c4.
    expect(linkImageAttachment("a").id).toBe("link-image-2b5c4");
    const url = "https://a.test/" + "x".repeat(200) + ".png";
    expect(linkImageAttachment(url).id).toBe(linkImageAttachment(url).id);
    expect(linkImageAttachment(url).id).toMatch(/^link-image-[0-9a-f]{1,8}$/);
    expect(linkImageAttachment(url + "?v=2").id).not.toBe(linkImageAttachment(url).id);
    expect(linkImageAttachment(url)).not.toHaveProperty("size");
  });
});
