// @vitest-environment happy-dom
// The article view as the user meets it: who may edit what, the threads'
// indents, the attachments, replying and editing in the comment input,
// sending and its failure, deleting, the copied number, and the pushes
// that keep the open article current.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, pressKey, render } from "../widgets/testing/render";
import {
  createDetailHarness,
  FakeDetailPane,
  ME,
  type DetailHarness,
  type DetailPaneOptions,
} from "./testing/fakeDetailPane";
import { article, attachment, comment } from "./testing/records";
import type { Article } from "./types";

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("http://127.0.0.1:8081");
});
beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function settle(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });
}

function mount(options: DetailPaneOptions, answers: Record<string, (params: unknown) => unknown> = {}): DetailHarness {
  const harness = createDetailHarness();
  harness.server = (method, params) => {
    const answer = answers[method];
    if (answer === undefined) throw new Error(`no answer for ${method}`);
    return answer(params);
  };
  render(<FakeDetailPane harness={harness} options={options} />);
  return harness;
}

function field(): HTMLTextAreaElement {
  return one<HTMLTextAreaElement>(".board-comment-textarea");
}

function type(text: string): void {
  act(() => {
    Reflect.set(HTMLTextAreaElement.prototype, "value", text, field());
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function button(text: string, scope: ParentNode = document): HTMLButtonElement {
  const found = [...scope.querySelectorAll<HTMLButtonElement>("button")].filter((b) => b.textContent === text);
  if (found.length !== 1) throw new Error(`expected one button "${text}", found ${found.length}`);
  return found[0];
}

function commentActions(id: string): string[] {
  return [...one(`#board-comment-${id} .board-comment-actions`).querySelectorAll("button")].map(
    (b) => b.textContent ?? "",
  );
}

const threaded: Article = article("a1", {
  author_id: "user-bob",
  comments: [
    comment("c1", { author_id: ME.id, author: { nickname: "Alice", avatar_url: null }, content: "first\nline two" }),
    comment("c2", { parent_id: "c1" }),
    comment("c3", { parent_id: "c2" }),
    comment("c4", { parent_id: "c3" }),
    comment("orphan", { parent_id: "gone" }),
    comment("c5"),
  ],
});

describe("the open article", () => {
  it.each([
    { name: "the author", fields: { author_id: ME.id }, canManage: false, actions: ["Edit", "Delete"] },
    { name: "a manager", fields: { author_id: "user-bob" }, canManage: true, actions: ["Edit", "Delete"] },
    { name: "another member", fields: { author_id: "user-bob" }, canManage: false, actions: [] },
  ])("offers edit and delete to $name: $actions", ({ fields, canManage, actions }) => {
    mount({ article: article("a1", fields), canManage });
    const header = one(".board-pane-header");
    expect(header.querySelector("h3")?.textContent).toBe("Post");
    expect([...header.querySelectorAll("button")].map((b) => b.textContent)).toEqual(actions);
  });

  it("shows the number, category, author, text with its line breaks, and the comment count", () => {
    mount({
      article: article("a1", {
        seq: 12,
        title: "Picnic <b>",
        content: "Bring food\n<i>and</i> drinks",
        category: { name: "Events" },
        author: { nickname: "", avatar_url: null },
        comment_count: 0,
        comments: [comment("c1"), comment("c2")],
      }),
    });
    expect(one(".board-seq-copy").textContent).toBe("#12");
    expect(one(".board-detail-title").textContent).toBe("#12Picnic <b>");
    expect(one(".board-detail-category").textContent).toBe("Events");
    expect(one(".board-detail-author").textContent).toBe("Unknown");
    // Server text is text: the tags are shown, not applied.
    expect(one(".board-detail-body").textContent).toBe("Bring food\n<i>and</i> drinks");
    expect(document.querySelector(".board-detail-body i")).toBeNull();
    expect(one(".board-comments-heading").textContent).toBe("2 comments");
  });

  it.each([
    { count: 1, comments: 3, heading: "1 comment" },
    { count: 0, comments: 0, heading: "0 comments" },
  ])("heads the comments with comment_count when given: $heading", ({ count, comments, heading }) => {
    const list = Array.from({ length: comments }, (_, at) => comment(`c${at}`));
    mount({ article: article("a1", { comment_count: count, comments: list }) });
    expect(one(".board-comments-heading").textContent).toBe(heading);
  });

  it("draws threads indented at most two levels, hides orphans, and offers edit and delete on own comments only", () => {
    mount({ article: threaded });
    const drawn = [...document.querySelectorAll<HTMLElement>(".board-comment")].map((node) => [
      node.id,
      node.style.marginLeft,
    ]);
    expect(drawn).toEqual([
      ["board-comment-c1", "0px"],
      ["board-comment-c2", "24px"],
      ["board-comment-c3", "48px"],
      ["board-comment-c4", "48px"],
      ["board-comment-c5", "0px"],
    ]);
    expect(commentActions("c1")).toEqual(["Reply", "Edit", "Delete"]);
    expect(commentActions("c2")).toEqual(["Reply"]);
  });

  it("draws a thread hundreds of replies deep, each reply beside its parent", () => {
    const deep = [comment("d0")];
    for (let depth = 1; depth < 400; depth += 1) deep.push(comment(`d${depth}`, { parent_id: `d${depth - 1}` }));
    mount({ article: article("a1", { comments: deep }) });
    const drawn = document.querySelectorAll<HTMLElement>(".board-comments-section > .board-comment");
    expect(drawn).toHaveLength(400);
    expect(drawn[399]?.style.marginLeft).toBe("48px");
  });

  it("draws photos and videos in frames of their shape and other files as save buttons", () => {
    mount({
      article: article("a1", {
        attachments: [
          attachment({
            type: "image",
            mime_type: "image/png",
            original_url: "boards/p.png",
            width: 3000,
            height: 1000,
          }),
          attachment({ type: "video", mime_type: "video/mp4", original_url: "boards/v.mp4" }),
          attachment({ type: "document", mime_type: "application/pdf", filename: "plan.pdf" }),
          attachment({ type: "document", mime_type: "application/zip", filename: "" }),
        ],
      }),
    });
    const frames = [...document.querySelectorAll<HTMLElement>(".board-detail-attachments .board-media-frame")];
    expect(frames.map((frame) => frame.style.aspectRatio)).toEqual(["2 / 1", `${16 / 9} / 1`]);
    const video = one<HTMLVideoElement>(".board-detail-attachments video");
    expect(video.src).toBe("http://127.0.0.1:8081/boards/v.mp4#t=0.1");
    expect(video.muted).toBe(true);
    expect(video.getAttribute("preload")).toBe("metadata");
    expect(frames.map((frame) => frame.querySelector(".board-media-play") !== null)).toEqual([false, true]);
    expect([...document.querySelectorAll(".board-file-link")].map((link) => link.textContent)).toEqual([
      "📄 plan.pdf",
      "📄 File",
    ]);

    // The spinner stays until the picture reports that it loaded.
    expect(frames[0]?.classList.contains("loaded")).toBe(false);
    act(() => {
      frames[0]?.querySelector("img")?.dispatchEvent(new Event("load"));
    });
    expect(frames[0]?.classList.contains("loaded")).toBe(true);
    expect(frames[0]?.querySelector(".board-media-spinner")).toBeNull();
  });

  it("copies the number and marks it for 2 s", () => {
    vi.useFakeTimers();
    const copied: string[] = [];
    Object.defineProperty(document, "execCommand", {
      configurable: true,
      value: (command: string) => {
        copied.push(command);
        return true;
      },
    });
    mount({ article: article("a1", { seq: 7 }) });
    click(one(".board-seq-copy"));
    expect(copied).toEqual(["copy"]);
    expect(one(".board-seq-copy").classList.contains("copied")).toBe(true);
    expect(one(".board-seq-toast").textContent).toBe("Post number copied");
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(one(".board-seq-copy").classList.contains("copied")).toBe(false);
    expect(document.querySelector(".board-seq-toast")).toBeNull();
  });
});

describe("the comment input", () => {
  const sendAnswers = (log: unknown[]) => ({
    createArticleComment: (params: unknown) => {
      log.push(["create", params]);
      return { id: "c-new" };
    },
    updateArticleComment: (params: unknown) => {
      log.push(["update", params]);
      return {};
    },
    getBoardArticle: () => ({ ...threaded, comments: [...threaded.comments, comment("c-new")] }),
  });

  it("replies to a comment: the bar, the placeholder, the parent sent, then the new comment brought into view", async () => {
    const scrolled: string[] = [];
    vi.spyOn(Element.prototype, "scrollIntoView").mockImplementation(function (this: Element) {
      scrolled.push(this.id);
    });
    const log: unknown[] = [];
    const harness = mount({ article: threaded }, sendAnswers(log));
    click(button("Reply", one("#board-comment-c2")));
    expect(one(".board-comment-reply-bar").textContent).toBe("Replying to Bob×");
    expect(field().placeholder).toBe("Write a reply");
    expect(document.activeElement).toBe(field());
    type("  agreed  ");
    pressKey("Enter", field());
    await settle();
    expect(log).toEqual([["create", { article_id: "a1", content: "agreed", parent_id: "c2" }]]);
    expect(harness.events).toContain("openArticle a1");
    expect(scrolled).toEqual(["board-comment-c-new"]);
    expect(field().value).toBe("");
    expect(document.querySelector(".board-comment-reply-bar")).toBeNull();
  });

  it("edits an own comment: its text in the field, the new text sent", async () => {
    const log: unknown[] = [];
    mount({ article: threaded }, sendAnswers(log));
    click(button("Edit", one("#board-comment-c1")));
    expect(one(".board-comment-reply-bar").textContent).toBe("Editing comment×");
    expect(field().value).toBe("first\nline two");
    expect(document.activeElement).toBe(field());
    expect(one(".board-comment-send").textContent).toBe("Save");
    type("first, corrected ");
    click(one(".board-comment-send"));
    await settle();
    expect(log).toEqual([["update", { comment_id: "c1", content: "first, corrected", attachments: [] }]]);
  });

  it("edits an older comment's single image: cleared text keeps the old one, the image goes back with its fields", async () => {
    const log: unknown[] = [];
    const old = article("a1", {
      comments: [
        comment("c1", {
          author_id: ME.id,
          content: "look at this",
          image_url: "https://cdn.example/boards/b1/old.jpg?sig=x",
          image_width: 640,
          image_height: 480,
        }),
      ],
    });
    mount({ article: old }, sendAnswers(log));
    expect(one<HTMLImageElement>(".board-comment-image").src).toContain("old.jpg");
    click(button("Edit", one("#board-comment-c1")));
    expect(document.querySelectorAll(".board-attach-tile")).toHaveLength(1);
    type("");
    click(one(".board-comment-send"));
    await settle();
    const sent = {
      url: "https://cdn.example/boards/b1/old.jpg",
      type: "image",
      filename: "image",
      size: 0,
      mime_type: "image/jpeg",
    };
    expect(log).toEqual([
      [
        "update",
        {
          comment_id: "c1",
          content: "look at this",
          attachments: [{ ...sent, width: 640, height: 480 }],
          image_url: "https://cdn.example/boards/b1/old.jpg",
          image_width: 640,
          image_height: 480,
        },
      ],
    ]);
  });

  it.each([
    { name: "Escape", cancel: () => pressKey("Escape", field()) },
    { name: "the ×", cancel: () => click(one(".board-comment-reply-cancel")) },
  ])("$name cancels a reply and clears the text", ({ cancel }) => {
    mount({ article: threaded });
    click(button("Reply", one("#board-comment-c1")));
    type("half a thought");
    cancel();
    expect(document.querySelector(".board-comment-reply-bar")).toBeNull();
    expect(field().value).toBe("");
    expect(field().placeholder).toBe("Write a comment");
  });

  it("keeps the send button off for a blank text and sends nothing on Enter during a composition", async () => {
    const log: unknown[] = [];
    mount({ article: threaded }, sendAnswers(log));
    expect(one<HTMLButtonElement>(".board-comment-send").disabled).toBe(true);
    type("   ");
    expect(one<HTMLButtonElement>(".board-comment-send").disabled).toBe(true);
    pressKey("Enter", field());
    type("한글");
    act(() => {
      field().dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true }));
    });
    pressKey("Enter", field());
    act(() => {
      field().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", keyCode: 229, bubbles: true }));
    });
    await settle();
    expect(log).toEqual([]);
  });

  it("a failed send alerts and keeps the text and the reply target for another try", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const alerts: string[] = [];
    Object.defineProperty(window, "alert", {
      configurable: true,
      value: (text?: unknown) => alerts.push(String(text)),
    });
    const harness = mount(
      { article: threaded },
      {
        createArticleComment: () => Promise.reject(new Error("server down")),
      },
    );
    click(button("Reply", one("#board-comment-c1")));
    type("try me");
    pressKey("Enter", field());
    await settle();
    expect(alerts).toEqual(["Failed to save"]);
    expect(console.error).toHaveBeenCalledWith("Failed to send comment:", new Error("server down"));
    expect(field().value).toBe("try me");
    expect(one(".board-comment-reply-bar").textContent).toBe("Replying to Alice×");
    expect(one<HTMLButtonElement>(".board-comment-send").disabled).toBe(false);
    expect(harness.events).not.toContain("openArticle a1");
  });
});

describe("deleting", () => {
  const list = [article("a0"), article("a1", { author_id: ME.id }), article("a2")];

  it.each([
    {
      name: "shows the neighbour before it",
      articles: list,
      events: ["echo.add a1", "showRowOnce a0", "openArticle a0"],
      shown: "a0",
    },
    {
      name: "closes the article when it was the only one",
      articles: [list[1]],
      events: ["echo.add a1", "setOpenedArticle none", "viewMode list"],
      shown: null,
    },
  ])("an article: confirmed, it leaves the list and the pane $name", async ({ articles, events, shown }) => {
    const harness = mount(
      { article: list[1], articles },
      { deleteBoardArticle: () => ({}), getBoardArticle: () => list[0] },
    );
    click(button("Delete", one(".board-pane-header")));
    expect(one(".confirm-modal-message").textContent).toBe("Delete this post?\nThis cannot be undone.");
    click(button("Delete", one(".prompt-modal-actions")));
    await settle();
    expect(harness.calls.map((entry) => entry.method)).toEqual(
      shown === null ? ["deleteBoardArticle"] : ["deleteBoardArticle", "getBoardArticle"],
    );
    expect(harness.events).toEqual(events);
    expect(harness.pane().articles.map((entry) => entry.id)).not.toContain("a1");
    expect(harness.pane().total).toBe(articles.length - 1);
  });

  it("a failed article delete is only logged, and its echo is withdrawn", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const harness = mount(
      { article: list[1], articles: list },
      { deleteBoardArticle: () => Promise.reject(new Error("403")) },
    );
    click(button("Delete", one(".board-pane-header")));
    click(button("Delete", one(".prompt-modal-actions")));
    await settle();
    expect(harness.events).toEqual(["echo.add a1", "echo.cancel a1"]);
    expect(harness.echo.size).toBe(0);
    expect(console.error).toHaveBeenCalledWith("Failed to delete board:", new Error("403"));
    expect(harness.pane().articles).toHaveLength(3);
    expect(one(".board-detail-title").textContent).toContain("Article a1");
  });

  it.each([
    { name: "reloads the article", fails: false, events: ["openArticle a1"] },
    { name: "is only logged when it fails", fails: true, events: [] },
  ])("a comment, confirmed, $name", async ({ fails, events }) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const harness = mount(
      { article: threaded },
      {
        deleteArticleComment: () => (fails ? Promise.reject(new Error("gone")) : {}),
        getBoardArticle: () => threaded,
      },
    );
    click(button("Delete", one("#board-comment-c1")));
    expect(one(".confirm-modal-message").textContent).toBe("Delete this comment?");
    click(button("Delete", one(".prompt-modal-actions")));
    await settle();
    expect(harness.calls[0]).toEqual({ method: "deleteArticleComment", params: { comment_id: "c1" } });
    expect(harness.events).toEqual(events);
    if (fails) expect(logged).toHaveBeenCalledWith("Failed to delete comment:", new Error("gone"));
  });
});

describe("board pushes on the open article", () => {
  /** Sets the scroll area's geometry: `distance` px from its bottom. */
  function scrolledTo(distance: number): void {
    const area = one(".board-detail-scroll");
    Object.defineProperty(area, "scrollHeight", { configurable: true, value: 2000 });
    Object.defineProperty(area, "clientHeight", { configurable: true, value: 500 });
    area.scrollTop = 1500 - distance;
    Object.defineProperty(area, "scrollTop", { configurable: true, writable: true, value: 1500 - distance });
  }

  const withNew = () => ({ ...threaded, comments: [...threaded.comments, comment("c-new", { content: "news" })] });

  it.each([
    {
      name: "at the end of the thread, the new comment is brought into view",
      distance: 120,
      scrolled: ["board-comment-c-new"],
    },
    { name: "in the middle, the view does not jump", distance: 400, scrolled: [] },
  ])("$name, and the comment being typed stays", async ({ distance, scrolled }) => {
    const into: string[] = [];
    vi.spyOn(Element.prototype, "scrollIntoView").mockImplementation(function (this: Element) {
      into.push(this.id);
    });
    const harness = mount({ article: threaded }, { getBoardArticle: withNew });
    click(button("Reply", one("#board-comment-c1")));
    type("my half-typed reply");
    scrolledTo(distance);
    act(() => harness.push("board.comment.created", { board_id: "board-1", article_id: "a1", comment_id: "c-new" }));
    await settle();
    expect(one("#board-comment-c-new .board-comment-body").textContent).toBe("news");
    expect(into).toEqual(scrolled);
    expect(field().value).toBe("my half-typed reply");
    expect(one(".board-comment-reply-bar").textContent).toBe("Replying to Alice×");
    expect(harness.events).toContain("loadArticles");
  });

  it("a comment without its id, at the end of the thread, scrolls the article to its bottom", async () => {
    const harness = mount({ article: threaded }, { getBoardArticle: withNew });
    scrolledTo(0);
    act(() => harness.push("board.comment.created", { board_id: "board-1", article_id: "a1" }));
    await settle();
    expect(one("#board-comment-c-new")).toBeTruthy();
    expect(one(".board-detail-scroll").scrollTop).toBe(2000);
  });

  it("the pane's own edit is not reloaded a second time by its push; someone else's is", async () => {
    const harness = mount({ article: threaded }, { getBoardArticle: () => ({ ...threaded, title: "Renamed" }) });
    harness.echo.add("a1");
    act(() => harness.push("board.article.updated", { board_id: "board-1", article_id: "a1" }));
    await settle();
    expect(harness.calls).toEqual([]);
    expect(harness.events).toEqual([]);
    act(() => harness.push("board.article.updated", { board_id: "board-1", article_id: "a1" }));
    await settle();
    expect(harness.calls.map((entry) => entry.method)).toEqual(["getBoardArticle"]);
    expect(one(".board-detail-title").textContent).toBe("#7Renamed");
  });

  it("the open article deleted by someone else goes back to the list", async () => {
    const harness = mount({ article: threaded });
    act(() => harness.push("board.article.deleted", { board_id: "board-1", article_id: "a1" }));
    await settle();
    expect(harness.events).toEqual(["setOpenedArticle none", "viewMode list", "loadArticles"]);
    expect(document.querySelector(".board-pane")).toBeNull();
  });
});
