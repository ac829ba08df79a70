// Where the composer starts, and what a category chip does.
import { describe, expect, it } from "vitest";

import { StorageClient } from "../server/storage";
import { initialComposerDraft, toggledCategory } from "./composerState";
import { article } from "./testing/fakeComposerPane";

StorageClient.client().initialize("https://storage.test");

const categories = [
  { id: "news", name: "News" },
  { id: "questions", name: "Questions" },
];

describe("initialComposerDraft", () => {
  it.each([
    {
      what: "a new article in a board with categories starts in the first",
      target: null,
      cats: categories,
      categoryId: "news",
    },
    { what: "a new article in a board without categories is uncategorised", target: null, cats: [], categoryId: null },
    {
      what: "an edit keeps the article's category",
      target: article("a1", { category_id: "questions" }),
      cats: categories,
      categoryId: "questions",
    },
    {
      what: "an edit of an uncategorised article stays uncategorised",
      target: article("a1"),
      cats: categories,
      categoryId: null,
    },
  ])("$what", ({ target, cats, categoryId }) => {
    expect(initialComposerDraft(target, cats).categoryId).toBe(categoryId);
  });

  it("takes an edited article's title, text and stored attachments (a video with its poster)", () => {
    const target = article("a1", {
      title: "Hello",
      content: "Body\ntext",
      attachments: [
        {
          original_url: "board/v.mp4?sig=1",
          type: "document",
          mime_type: "video/mp4",
          filename: "v.mp4",
          size: 5,
          width: 640,
          height: 360,
          thumbnail_url: "board/v_thumb.jpg",
        },
      ],
    });
    const draft = initialComposerDraft(target, categories);
    expect([draft.title, draft.content]).toEqual(["Hello", "Body\ntext"]);
    expect(draft.items).toEqual([
      {
        uploaded: "board/v.mp4",
        name: "v.mp4",
        mime: "video/mp4",
        size: 5,
        isImage: false,
        width: 640,
        height: 360,
        thumbnailPath: "board/v_thumb.jpg",
      },
    ]);
  });
});

describe("toggledCategory", () => {
  it.each([
    [null, "news", "news"],
    ["news", "news", null],
    ["news", "questions", "questions"],
  ])("chosen %s, clicking %s gives %s", (current, clicked, next) => {
    expect(toggledCategory(current, clicked)).toBe(next);
  });
});
