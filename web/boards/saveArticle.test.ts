// Saving the composer: validation, the parameters of a new article and of an
// edit, failures that keep the composer, and what the pane shows next.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { chooseAfterSave, saveArticle, type AfterSaveFacts, type SaveArticleDeps } from "./saveArticle";
import type { ComposerDraft } from "./composerState";
import { article, fakeComposerPane } from "./testing/fakeComposerPane";
import type { EditableAttachment } from "./types";
import type { BoardUpload } from "./uploadBoardFile";

const draft = (overrides: Partial<ComposerDraft> = {}): ComposerDraft => ({
  title: "  A title  ",
  content: "  text as typed ",
  categoryId: null,
  items: [],
  ...overrides,
});

function deps(upload: (file: File) => Promise<BoardUpload> = (f) => Promise.resolve({ path: `board/${f.name}` })) {
  const seen = { alerts: [] as string[], focused: 0, saving: [] as boolean[], uploads: [] as string[] };
  const given: SaveArticleDeps = {
    upload: (file) => {
      seen.uploads.push(file.name);
      return upload(file);
    },
    alert: (text) => seen.alerts.push(text),
    t: (key) => key,
    focusTitle: () => {
      seen.focused += 1;
    },
    setSaving: (saving) => seen.saving.push(saving),
  };
  return { given, seen };
}

const picked = (name: string): EditableAttachment => ({
  file: new File(["x"], name, { type: "application/pdf" }),
  name,
  mime: "application/pdf",
  size: 1,
  isImage: false,
});

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("saveArticle validation", () => {
  it.each([
    { what: "a blank title", title: "   ", alert: "board.enterTitle", focused: 1 },
    { what: "a title over 300 characters", title: "x".repeat(301), alert: "board.titleTooLong", focused: 0 },
  ])("refuses $what before anything is sent", async ({ title, alert, focused }) => {
    const pane = fakeComposerPane();
    const { given, seen } = deps();
    expect(await saveArticle(pane, draft({ title, items: [picked("a.pdf")] }), given)).toBe("invalid");
    expect(seen).toEqual({ alerts: [alert], focused, saving: [], uploads: [] });
    expect(pane.calls).toEqual([]);
  });

  it("saves a title of exactly 300 characters", async () => {
    const pane = fakeComposerPane();
    expect(await saveArticle(pane, draft({ title: "x".repeat(300) }), deps().given)).toBe("saved");
  });
});

describe("saveArticle parameters", () => {
  it.each([
    {
      what: "a new uncategorised article without attachments sends neither field",
      target: null,
      value: draft(),
      params: { board_id: "board-1", title: "A title", content: "  text as typed " },
    },
    {
      what: "a new article in a category with a file",
      target: null,
      value: draft({ categoryId: "news", items: [picked("a.pdf")] }),
      params: {
        board_id: "board-1",
        title: "A title",
        content: "  text as typed ",
        category_id: "news",
        attachments: [
          {
            url: "board/a.pdf",
            type: "document",
            filename: "a.pdf",
            size: 1,
            mime_type: "application/pdf",
            width: 0,
            height: 0,
          },
        ],
      },
    },
    {
      what: "an edit removing every attachment and the category sends both, empty",
      target: article("a1", { category_id: "news" }),
      value: draft(),
      params: { article_id: "a1", title: "A title", content: "  text as typed ", category_id: "", attachments: [] },
    },
    {
      what: "an edit keeps a video's poster",
      target: article("a1"),
      value: draft({
        items: [
          {
            uploaded: "board/v.mp4",
            name: "v.mp4",
            mime: "video/mp4",
            size: 4,
            isImage: false,
            width: 640,
            height: 360,
            thumbnailPath: "board/v_thumb.jpg",
          },
        ],
      }),
      params: {
        article_id: "a1",
        title: "A title",
        content: "  text as typed ",
        category_id: "",
        attachments: [
          {
            url: "board/v.mp4",
            type: "document",
            filename: "v.mp4",
            size: 4,
            mime_type: "video/mp4",
            width: 640,
            height: 360,
            thumbnail_url: "board/v_thumb.jpg",
          },
        ],
      },
    },
  ])("$what", async ({ target, value, params }) => {
    const pane = fakeComposerPane({ composerTarget: target });
    await saveArticle(pane, value, deps().given);
    expect(pane.calls).toEqual([{ method: target === null ? "createBoardArticle" : "updateBoardArticle", params }]);
  });

  it("marks an edit as the pane's own before sending it", async () => {
    const pane = fakeComposerPane({ composerTarget: article("a1") });
    await saveArticle(pane, draft(), deps().given);
    expect(pane.events[0]).toBe("echo.add a1");
    expect(pane.events).not.toContain("echo.cancel a1");
  });
});

describe("saveArticle failures", () => {
  it("after a failed second upload keeps the composer and the first path; saving again uploads only the second", async () => {
    const pane = fakeComposerPane();
    const items = [picked("one.pdf"), picked("two.pdf")];
    let failTwo = true;
    const { given, seen } = deps((f) =>
      failTwo && f.name === "two.pdf"
        ? Promise.reject(new Error("Upload failed: 500"))
        : Promise.resolve({ path: `board/${f.name}` }),
    );
    expect(await saveArticle(pane, draft({ items }), given)).toBe("failed");
    expect(seen.alerts).toEqual(["board.saveFailed"]);
    expect(seen.saving).toEqual([true, false]);
    expect(pane.calls).toEqual([]);
    expect(pane.viewMode).toBe("create");

    failTwo = false;
    seen.uploads.length = 0;
    expect(await saveArticle(pane, draft({ items }), given)).toBe("saved");
    expect(seen.uploads).toEqual(["two.pdf"]);
  });

  it("takes an edit out of the echo set again when the server refuses it", async () => {
    const pane = fakeComposerPane({ composerTarget: article("a1") });
    pane.answer = () => {
      throw new Error("forbidden");
    };
    const { given, seen } = deps();
    expect(await saveArticle(pane, draft(), given)).toBe("failed");
    expect(pane.events).toEqual(["echo.add a1", "echo.cancel a1"]);
    expect(seen.alerts).toEqual(["board.saveFailed"]);
    expect(vi.mocked(console.error).mock.calls[0]?.[0]).toBe("Failed to save board:");
  });

  it.each([[{}], [null], [{ id: "  " }]])("fails a create the server answers with %j", async (answer) => {
    const pane = fakeComposerPane();
    pane.answer = () => answer;
    expect(await saveArticle(pane, draft(), deps().given)).toBe("failed");
  });
});

describe("after saving", () => {
  const facts = (overrides: Partial<AfterSaveFacts>): AfterSaveFacts => ({
    visible: false,
    editing: false,
    savedId: "s",
    neighbourId: null,
    openBeforeId: null,
    listIds: [],
    ...overrides,
  });

  it.each([
    {
      what: "a visible saved article opens",
      input: facts({ visible: true, editing: true, neighbourId: "n" }),
      shown: { open: "s" },
    },
    {
      what: "a hidden edit opens its neighbour",
      input: facts({ editing: true, neighbourId: "n", listIds: ["x"] }),
      shown: { open: "n" },
    },
    {
      what: "a hidden edit without a neighbour goes to the list",
      input: facts({ editing: true, listIds: ["x"] }),
      shown: { list: true },
    },
    {
      what: "a hidden new article reopens the one open before",
      input: facts({ openBeforeId: "b", listIds: ["x", "b"] }),
      shown: { open: "b" },
    },
    {
      what: "else the first of the list",
      input: facts({ openBeforeId: "gone", listIds: ["x", "y"] }),
      shown: { open: "x" },
    },
    { what: "else the list mode", input: facts({ openBeforeId: "gone" }), shown: { list: true } },
  ])("$what", ({ input, shown }) => {
    expect(chooseAfterSave(input)).toEqual(shown);
  });

  it("an edit that moves the article out of the chosen category drops it from the list and opens its neighbour", async () => {
    const list = [
      article("a0", { category_id: "news" }),
      article("a1", { category_id: "news" }),
      article("a2", { category_id: "news" }),
    ];
    const pane = fakeComposerPane({
      composerTarget: list[1] ?? null,
      openedArticle: list[1] ?? null,
      articles: list,
      total: 3,
      scope: { categoryId: "news", uncategorized: false },
    });
    await saveArticle(pane, draft({ categoryId: "events" }), deps().given);
    expect(pane.articles.map((entry) => entry.id)).toEqual(["a0", "a2"]);
    expect(pane.total).toBe(2);
    expect(pane.events).toEqual(["echo.add a1", "showRowOnce a0", "openArticle a0"]);
  });

  it("a new article the active search does not match reopens the article open before", async () => {
    const before = article("b");
    const pane = fakeComposerPane({ openedArticle: before, debouncedSearch: "zebra" });
    pane.reloaded = [article("x"), before];
    await saveArticle(pane, draft(), deps().given);
    expect(pane.events).toEqual(["loadArticles true", "showRowOnce b", "openArticle b"]);
  });

  it("a visible new article is loaded from the first page and opened; a failed load keeps the old list", async () => {
    const pane = fakeComposerPane({ articles: [article("old")] });
    pane.reloaded = null;
    await saveArticle(pane, draft(), deps().given);
    expect(pane.events).toEqual(["loadArticles true", "showRowOnce new-1", "openArticle new-1"]);
    expect(pane.articles.map((entry) => entry.id)).toEqual(["old"]);
  });

  it("an empty list after a hidden create shows the list mode", async () => {
    const pane = fakeComposerPane({ scope: { categoryId: null, uncategorized: true } });
    await saveArticle(pane, draft({ categoryId: "news" }), deps().given);
    expect(pane.events).toEqual(["loadArticles true", "opened none", "viewMode list"]);
  });
});
