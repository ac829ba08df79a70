// The article composer in Chromium against the stand-ins: a new article in
// the first category that the user unchooses, files picked through the file
// dialog and uploaded as board files, a failed second upload and its retry,
// an edit that removes every attachment, and one that moves the article out
// of the category the list shows.
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { openBoardScreen } from "./harness/boardScreen";
import { useChromium } from "./harness/chromium";
import type { OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
const open: OpenScreen[] = [];

beforeAll(async () => {
  standins = await startStandins();
});

afterEach(async () => {
  standins.control.clearObjectRules();
  for (const screen of open.splice(0)) await screen.close();
});

afterAll(async () => {
  await standins.stop();
});

interface PickedFile {
  path: string;
  /** Base64 of the bytes. */
  bytes: string;
}

// A 2 x 1 PNG, so the upload has a real picture size to report.
const PNG_2X1 = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP4z8DwH4QZYAwAXAcF+wcQ1Y8AAAAASUVORK5CYII=";
const PDF = Buffer.from("%PDF-1.4\n% test\n").toString("base64");

/**
 * The file dialog and file reads as the shell answers them, given to the
 * page once it runs: its requests keep going through the page's own fetch,
 * as outside the shell.
 */
async function answerFileDialog(page: Page, files: PickedFile[]): Promise<void> {
  await page.evaluate((picked) => {
    const bytesOf = (path: string): ArrayBuffer => {
      const file = picked.find((each) => each.path === path);
      if (file === undefined) throw new Error(`no such file ${path}`);
      const text = atob(file.bytes);
      const out = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) out[i] = text.charCodeAt(i);
      return out.buffer;
    };
    const answer = (cmd: string, args: unknown): Promise<unknown> => {
      if (cmd === "plugin:dialog|open") return Promise.resolve(picked.map((each) => each.path));
      if (cmd === "plugin:fs|read_file") {
        const path = (args as { path?: string } | undefined)?.path ?? "";
        return Promise.resolve(bytesOf(path));
      }
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      return Promise.reject(`Command ${cmd} not found`);
    };
    window.__SHELL_INTERNALS__ = {
      invoke: answer,
      invokeBytes: answer,
      metadata: { currentWindow: { label: "main" } },
      listen: () => Promise.resolve(() => {}),
    };
  }, files);
}

async function openAs(user: "alice" | "bob"): Promise<{ page: Page; alerts: string[] }> {
  const screen = await openBoardScreen(browser(), standins, { user });
  open.push(screen);
  const alerts: string[] = [];
  screen.page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await screen.page.waitForSelector(".board-create-btn");
  return { page: screen.page, alerts };
}

function rpcCalls(method: string, after: number): Record<string, unknown>[] {
  return standins.control
    .readLog(after)
    .filter((entry) => entry.kind === "rpc" && entry.name === method && entry.status === 0)
    .map((entry) => (entry.detail?.params ?? {}) as Record<string, unknown>);
}

function presigns(after: number): number {
  return standins.control
    .readLog(after)
    .filter((entry) => entry.kind === "http" && entry.path?.startsWith("/api/v1/files/presign") === true).length;
}

/** The stored post of the team channel with this title. */
function storedPost(title: string) {
  const posts = standins.control.storedBoards(SEED.channels.teamGeneral).flatMap((board) => board.articles);
  const post = posts.find((each) => each.title === title);
  if (post === undefined) throw new Error(`no stored post "${title}"`);
  return post;
}

function lastSeq(): number {
  return standins.control.readLog().at(-1)?.seq ?? 0;
}

async function write(page: Page, title: string): Promise<void> {
  await page.click(".board-create-btn");
  await page.waitForSelector(".board-create-form");
  await page.fill(".board-create-title", title);
}

async function saved(page: Page): Promise<void> {
  await page.click(".board-save-btn");
  await page.waitForSelector(".board-create-form", { state: "detached" });
}

describe("board composer", () => {
  it("starts a new article in the first category; unchoosing it saves the article with no category_id", async () => {
    const { page } = await openAs("alice");
    await write(page, "No category here");
    expect(await page.textContent(".board-create-form .board-category-chip.active")).toBe("News");
    await page.click(".board-create-form .board-category-chip.active");
    await page.waitForSelector(".board-create-hint");
    const after = lastSeq();
    await saved(page);
    const [params] = rpcCalls("createBoardArticle", after);
    expect(params).toMatchObject({ title: "No category here" });
    expect(params).not.toHaveProperty("category_id");
    expect(params).not.toHaveProperty("attachments");
  });

  it("uploads an image and a PDF picked in the file dialog as board files and sends both", async () => {
    const { page } = await openAs("alice");
    await answerFileDialog(page, [
      { path: "/home/alice/Pictures/dot.png", bytes: PNG_2X1 },
      { path: "/home/alice/Documents/plan.pdf", bytes: PDF },
    ]);
    await write(page, "With files");
    await page.click(".board-attach-add");
    await page.waitForSelector(".board-attach-tile.file");
    expect(await page.textContent(".board-attach-hint")).toBe("Photos 1/10 · Files 1/5");
    const after = lastSeq();
    await saved(page);
    const [params] = rpcCalls("createBoardArticle", after);
    expect(params?.attachments).toEqual([
      expect.objectContaining({ type: "image", filename: "dot.png", mime_type: "image/png", width: 2, height: 1 }),
      expect.objectContaining({ type: "document", filename: "plan.pdf", mime_type: "application/pdf", width: 0 }),
    ]);
    const urls = (params?.attachments as { url: string }[]).map((each) => each.url);
    expect(urls.every((url) => url.startsWith("files/board/") && !url.includes("?"))).toBe(true);
    const files = standins.control.boardFiles(storedPost("With files").id);
    expect(files.map((file) => [file.path, file.stored?.size])).toEqual([
      [urls[0], Buffer.from(PNG_2X1, "base64").length],
      [urls[1], Buffer.from(PDF, "base64").length],
    ]);
  });

  it("keeps the composer after a failed second upload; saving again uploads only the second", async () => {
    const { page, alerts } = await openAs("alice");
    await answerFileDialog(page, [
      { path: "/tmp/one.pdf", bytes: PDF },
      { path: "/tmp/two.pdf", bytes: PDF },
    ]);
    await write(page, "Retry");
    await page.click(".board-attach-add");
    await page.waitForFunction(() => document.querySelectorAll(".board-attach-tile").length === 2);
    standins.control.failObjectPuts({ pathContains: "two.pdf", status: 503, times: 1 });
    const after = lastSeq();
    await page.click(".board-save-btn");
    await page.waitForFunction(() => !document.querySelector(".board-saving-overlay"));
    expect(alerts).toEqual(["Failed to save"]);
    expect(await page.inputValue(".board-create-title")).toBe("Retry");
    expect(rpcCalls("createBoardArticle", after)).toEqual([]);
    expect(presigns(after)).toBe(2);

    const retry = lastSeq();
    await saved(page);
    expect(presigns(retry)).toBe(1);
    const [params] = rpcCalls("createBoardArticle", retry);
    expect((params?.attachments as { filename: string }[]).map((each) => each.filename)).toEqual([
      "one.pdf",
      "two.pdf",
    ]);
  });

  it("an edit that removes every attachment sends an empty list", async () => {
    const { page } = await openAs("alice");
    await answerFileDialog(page, [{ path: "/tmp/gone.pdf", bytes: PDF }]);
    await write(page, "Attachments to remove");
    await page.click(".board-attach-add");
    await page.waitForSelector(".board-attach-tile");
    await saved(page);
    await page.waitForSelector(".board-detail-title");
    await page.click(".board-pane-header button:has-text('Edit')");
    await page.waitForSelector(".board-attach-tile");
    await page.click(".board-attach-remove");
    const after = lastSeq();
    await saved(page);
    const [params] = rpcCalls("updateBoardArticle", after);
    expect(params).toMatchObject({ title: "Attachments to remove", attachments: [] });
    expect(storedPost("Attachments to remove").attachments).toEqual([]);
  });

  it("an edit that moves the article out of the chosen category drops its row and opens its neighbour", async () => {
    const { page } = await openAs("alice");
    await page.click(".board-category-chip:not(.scope):has-text('Questions')");
    await page.waitForSelector(".board-row.active");
    const ids = await page.$$eval(".board-row", (rows) => rows.map((row) => row.getAttribute("data-board-id") ?? ""));
    // The third row: its neighbour (the row before it) is not the list's first.
    const [, neighbour, moved] = ids;
    expect(moved).toBeDefined();
    await page.click(`.board-row[data-board-id="${moved}"]`);
    await page.waitForSelector(`.board-row.active[data-board-id="${moved}"]`);
    await page.click(".board-pane-header button:has-text('Edit')");
    await page.click(".board-create-form .board-category-chip:has-text('Events')");
    const after = lastSeq();
    await saved(page);
    await page.waitForSelector(`.board-row.active[data-board-id="${neighbour}"]`);
    expect(await page.$(`.board-row[data-board-id="${moved}"]`)).toBeNull();
    expect(rpcCalls("updateBoardArticle", after)).toEqual([
      expect.objectContaining({ article_id: moved, category_id: SEED.boards.categories.events }),
    ]);
  });
});
