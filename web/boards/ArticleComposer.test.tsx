// @vitest-environment happy-dom
// The composer as the user meets it: its heading, the category chips, the
// attachment tiles and hint, and when Escape leaves it.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, pressKey, render, typeInto } from "../widgets/testing/render";
import { ArticleComposer } from "./ArticleComposer";
import { article, fakeComposerPane, type FakeComposerPane } from "./testing/fakeComposerPane";
import type { BoardPaneApi } from "./types";

const categories = [
  { id: "news", name: "News" },
  { id: "events", name: "Events" },
];

beforeAll(async () => {
  StorageClient.client().initialize("https://storage.test");
  await initTranslator("en");
});
beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:preview");
  vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(overrides: Partial<BoardPaneApi> = {}): FakeComposerPane {
  const pane = fakeComposerPane({ categories, ...overrides });
  render(<ArticleComposer pane={pane} />);
  return pane;
}

const text = (selector: string) => one(selector).textContent;

describe("ArticleComposer", () => {
  it.each([
    { what: "a new post", target: null, heading: "New post" },
    { what: "an edit with a number", target: article("a1", { seq: 42 }), heading: "Edit post · #42" },
    { what: "an edit without a number", target: article("a1", { seq: 0 }), heading: "Edit post" },
  ])("heads $what as “$heading”", ({ target, heading }) => {
    mount({ composerTarget: target });
    expect(text(".board-pane-header h3")).toBe(heading);
  });

  it("starts a new post in the first category; unchoosing it shows the uncategorised hint", () => {
    mount();
    expect(text(".board-category-chip.active")).toBe("News");
    expect(document.querySelector(".board-create-hint")).toBeNull();
    click(one(".board-category-chip.active"));
    expect(document.querySelector(".board-category-chip.active")).toBeNull();
    expect(text(".board-create-hint")).toBe("Saved as uncategorized");
    click(document.querySelectorAll(".board-category-chip")[1] ?? document.body);
    expect(text(".board-category-chip.active")).toBe("Events");
  });

  it("focuses the title, which takes at most 300 characters", () => {
    mount();
    const title = one<HTMLInputElement>(".board-create-title");
    expect(document.activeElement).toBe(title);
    expect(title.maxLength).toBe(300);
  });

  it("shows an edited article's attachments as tiles, counts them, and removes one with its ×", () => {
    const target = article("a1", {
      attachments: [
        {
          original_url: "board/p.jpg",
          type: "image",
          mime_type: "image/jpeg",
          filename: "p.jpg",
          size: 1,
          width: 1,
          height: 1,
          thumbnail_url: "",
        },
        {
          original_url: "board/r.pdf",
          type: "document",
          mime_type: "application/pdf",
          filename: "r.pdf",
          size: 1,
          width: 0,
          height: 0,
          thumbnail_url: "",
        },
      ],
    });
    mount({ composerTarget: target });
    expect(document.querySelectorAll(".board-attach-tile")).toHaveLength(2);
    expect(one<HTMLImageElement>(".board-attach-thumb").src).toBe(
      "https://storage.test/board/w_200,h_200,c_cover,q_80,f_webp/p.jpg",
    );
    expect(text(".board-attach-name")).toBe("r.pdf");
    expect(text(".board-attach-hint")).toBe("Photos 1/10 · Files 1/5");
    click(one(".board-attach-tile.image .board-attach-remove"));
    expect(document.querySelectorAll(".board-attach-tile")).toHaveLength(1);
    expect(text(".board-attach-hint")).toBe("Photos 0/10 · Files 1/5");
  });

  describe("Escape", () => {
    it.each([
      { what: "an edit goes back to the article", target: article("a1"), opened: article("a1"), mode: "detail" },
      { what: "a new post goes back to the list", target: null, opened: article("b"), mode: "list" },
    ])("$what", ({ target, opened, mode }) => {
      const pane = mount({ composerTarget: target, openedArticle: opened });
      pressKey("Escape");
      expect(pane.viewMode).toBe(mode);
    });

    it("does nothing during an input-method composition", () => {
      const pane = mount();
      act(() => {
        one(".board-create-title").dispatchEvent(
          new KeyboardEvent("keydown", { key: "Escape", isComposing: true, bubbles: true }),
        );
      });
      expect(pane.viewMode).toBe("create");
    });

    it("does nothing while saving, so a failed save keeps its content", async () => {
      const pane = mount();
      pane.answer = () => new Promise(() => {});
      typeInto(one<HTMLInputElement>(".board-create-title"), "Pending");
      click(one(".board-save-btn"));
      await act(() => Promise.resolve());
      one(".board-saving-overlay");
      expect(one<HTMLButtonElement>(".board-save-btn").disabled).toBe(true);
      pressKey("Escape");
      expect(pane.viewMode).toBe("create");
    });

    it("does nothing while a dialog is open", () => {
      const pane = mount();
      const dialog = document.createElement("div");
      dialog.className = "modal-overlay";
      document.body.appendChild(dialog);
      pressKey("Escape", dialog);
      dialog.remove();
      expect(pane.viewMode).toBe("create");
      pressKey("Escape");
      expect(pane.viewMode).toBe("list");
    });
  });

  it("leaves by the cancel button like Escape", () => {
    const pane = mount({ composerTarget: article("a1"), openedArticle: article("a1") });
    click(one(".board-pane-header .board-cancel-btn"));
    expect(pane.viewMode).toBe("detail");
  });
});
