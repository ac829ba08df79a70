// The open article in Chromium against the stand-ins, on the seed's
// "General" board: the threads of #25 with their indents and a reply in the
// UI; the follow rule when another member comments while the reader is at
// the end of the thread or in its middle; the comment field's growth and an
// Enter that belongs to an input method; a comment with a photo picked in
// the file dialog; and a file saved through the save dialog under a plain
// name with the stored bytes.
import { createHash } from "node:crypto";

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
  for (const screen of open.splice(0)) await screen.close();
});

afterAll(async () => {
  await standins.stop();
});

const THREADED = SEED.boards.articles.threaded;
const WITH_IMAGE = SEED.boards.articles.withImage;
const { comments } = SEED.boards;

// A 2 x 1 PNG, so the upload has a real picture size to report.
const PNG_2X1 = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR4nGP4z8DwH4QZYAwAXAcF+wcQ1Y8AAAAASUVORK5CYII=";

async function openArticleAs(
  user: "alice" | "bob",
  articleId: string,
  viewport = { width: 1100, height: 750 },
): Promise<{ page: Page; alerts: string[] }> {
  const screen = await openBoardScreen(browser(), standins, { user, viewport });
  open.push(screen);
  const alerts: string[] = [];
  screen.page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await screen.page.click(`.board-row[data-board-id="${articleId}"]`);
  await screen.page.waitForSelector(".board-detail-title");
  return { page: screen.page, alerts };
}

function lastSeq(): number {
  return standins.control.readLog().at(-1)?.seq ?? 0;
}

function rpcCalls(method: string, after: number): Record<string, unknown>[] {
  return standins.control
    .readLog(after)
    .filter((entry) => entry.kind === "rpc" && entry.name === method && entry.status === 0)
    .map((entry) => (entry.detail?.params ?? {}) as Record<string, unknown>);
}

function storedComments(articleId: string) {
  const posts = standins.control.storedBoards(SEED.channels.teamGeneral).flatMap((board) => board.articles);
  const post = posts.find((each) => each.id === articleId);
  if (post === undefined) throw new Error(`no stored post ${articleId}`);
  return post.comments;
}

/** Another member's comment, with its push, as their own client would send it. */
function commentAs(user: "bob" | "carol", articleId: string, content: string): string {
  const answer = standins.control.rpcAs(SEED.users[user], "createArticleComment", { article_id: articleId, content });
  if (!("result" in answer)) throw new Error(`comment refused: ${JSON.stringify(answer)}`);
  return String((answer.result as { id: string }).id);
}

const indentOf = (page: Page, commentId: string) =>
  page.$eval(`#board-comment-${commentId}`, (node) => getComputedStyle(node).marginLeft);

/** How far the article's scroll area is from its bottom (px). */
const distanceFromBottom = (page: Page) =>
  page.$eval(".board-detail-scroll", (area) => area.scrollHeight - area.scrollTop - area.clientHeight);

describe("the open article", () => {
  it("draws the seed's thread indented at most two levels and sends a reply to its deepest comment", async () => {
    const { page } = await openArticleAs("alice", THREADED);
    await page.waitForSelector(`#board-comment-${comments.window}`);
    expect(
      await Promise.all(
        [comments.keys, comments.printer, comments.window, comments.borrowed].map((id) => indentOf(page, id)),
      ),
    ).toEqual(["0px", "24px", "48px", "0px"]);

    await page.click(`#board-comment-${comments.window} .board-comment-actions button:text-is("Reply")`);
    expect(await page.textContent(".board-comment-reply-bar")).toContain("Replying to");
    await page.keyboard.type("Top shelf, behind the kettle.");
    await page.keyboard.press("Enter");
    const reply = page.locator(".board-comment", { hasText: "Top shelf, behind the kettle." });
    await reply.waitFor();
    expect(await reply.evaluate((node) => getComputedStyle(node).marginLeft)).toBe("48px");
    expect(await page.inputValue(".board-comment-textarea")).toBe("");
    expect(await page.$(".board-comment-reply-bar")).toBeNull();
    const stored = storedComments(THREADED).find((each) => each.content === "Top shelf, behind the kettle.");
    expect(stored?.parent_id).toBe(comments.window);
  });

  it("follows another member's comment at the end of the thread, not in its middle, and keeps the comment being typed", async () => {
    // A short window, and enough comments that the article scrolls.
    for (let at = 1; at <= 8; at += 1) commentAs("carol", THREADED, `Filler comment ${at}\nwith a second line`);
    const { page } = await openArticleAs("alice", THREADED, { width: 1100, height: 520 });
    await page.waitForSelector(".board-comment >> text=Filler comment 8");
    await page.fill(".board-comment-textarea", "still typing");

    await page.$eval(".board-detail-scroll", (area) => {
      area.scrollTop = 0;
    });
    expect(await distanceFromBottom(page)).toBeGreaterThan(120);
    const middleId = commentAs("bob", THREADED, "Read from the middle");
    await page.waitForSelector(`#board-comment-${middleId}`);
    // A smooth scroll, had one been asked for, would have begun within two frames.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await page.$eval(".board-detail-scroll", (area) => area.scrollTop)).toBe(0);

    await page.$eval(".board-detail-scroll", (area) => {
      area.scrollTop = area.scrollHeight;
    });
    const endId = commentAs("bob", THREADED, "Read at the end");
    await page.waitForSelector(`#board-comment-${endId}`);
    // The smooth scroll brings the new comment into the view.
    await page.waitForFunction((id) => {
      const area = document.querySelector(".board-detail-scroll");
      const node = document.getElementById(`board-comment-${id}`);
      if (area === null || node === null) return false;
      const box = node.getBoundingClientRect();
      const view = area.getBoundingClientRect();
      return box.top >= view.top && box.bottom <= view.bottom;
    }, endId);
    expect(await distanceFromBottom(page)).toBeLessThanOrEqual(120);
    expect(await page.inputValue(".board-comment-textarea")).toBe("still typing");
  });

  it("grows the comment field to 140 px and scrolls beyond; an Enter held by the input method does not send", async () => {
    const { page } = await openArticleAs("alice", WITH_IMAGE);
    const field = page.locator(".board-comment-textarea");
    await field.fill("one line");
    const oneLine = await field.evaluate((node) => node.getBoundingClientRect().height);
    const lineHeight = await field.evaluate((node) => parseFloat(getComputedStyle(node).lineHeight));
    expect(oneLine).toBeLessThan(2 * lineHeight);
    expect(await page.$(".input-expand-btn")).toBeNull();

    await field.fill(Array.from({ length: 20 }, (_, at) => `line ${at + 1}`).join("\n"));
    expect(
      await field.evaluate((node) => [node.getBoundingClientRect().height, getComputedStyle(node).overflowY]),
    ).toEqual([140, "auto"]);
    await page.waitForSelector(".input-expand-btn.overlay");

    await field.fill("");
    await field.focus();
    const after = lastSeq();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: "안녕", selectionStart: 2, selectionEnd: 2 });
    await page.keyboard.press("Enter");
    expect(rpcCalls("createArticleComment", after)).toEqual([]);

    await field.fill("안녕");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".board-comment >> text=안녕");
    expect(rpcCalls("createArticleComment", after)).toEqual([{ article_id: WITH_IMAGE, content: "안녕" }]);
  });

  it("sends a comment with a photo picked in the file dialog with its attachment and image fields", async () => {
    const { page } = await openArticleAs("alice", WITH_IMAGE);
    await page.evaluate((png) => {
      const bytes = Uint8Array.from(atob(png), (char) => char.charCodeAt(0));
      const answer = (cmd: string): Promise<unknown> => {
        if (cmd === "plugin:dialog|open") return Promise.resolve(["/home/alice/Pictures/dot.png"]);
        if (cmd === "plugin:fs|read_file") return Promise.resolve(bytes.buffer);
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        return Promise.reject(`Command ${cmd} not found`);
      };
      window.__SHELL_INTERNALS__ = {
        invoke: answer,
        invokeBytes: answer,
        metadata: { currentWindow: { label: "main" } },
        listen: () => Promise.resolve(() => {}),
      };
    }, PNG_2X1);
    await page.click(".board-comment-attach");
    await page.waitForSelector(".board-comment-input .board-attach-tile.image");
    const after = lastSeq();
    await page.click(".board-comment-send");
    await page.waitForSelector(".board-comment .board-comment-media.loaded");
    const [params] = rpcCalls("createArticleComment", after);
    const path = String((params?.attachments as { url: string }[] | undefined)?.[0]?.url);
    expect(params).toEqual({
      article_id: WITH_IMAGE,
      content: "",
      attachments: [
        { url: path, type: "image", filename: "dot.png", size: 74, mime_type: "image/png", width: 2, height: 1 },
      ],
      image_url: path,
      image_width: 2,
      image_height: 1,
    });
    const files = standins.control.boardFiles(WITH_IMAGE).filter((file) => file.path === path);
    expect(files.map((file) => file.stored?.content_type)).toEqual(["image/png"]);
  });

  it("saves a file under a plain name proposed from its uploader's name, with the stored bytes", async () => {
    const answer = standins.control.rpcAs(SEED.users.bob, "createArticleComment", {
      article_id: WITH_IMAGE,
      content: "The picture as a file",
      attachments: [
        {
          url: SEED.boards.imagePath,
          type: "document",
          filename: "../../.config/autostart/picnic.desktop",
          size: 10,
          mime_type: "application/octet-stream",
          width: 0,
          height: 0,
        },
      ],
    });
    expect("result" in answer).toBe(true);
    const { page } = await openArticleAs("alice", WITH_IMAGE);
    await page.evaluate(() => {
      const saved: { path: string; bytes: number[] }[] = [];
      const asked: unknown[] = [];
      const answer = (cmd: string, args: unknown, bytes?: unknown): Promise<unknown> => {
        if (cmd === "plugin:dialog|save") {
          asked.push(args);
          // The dialog stays open until the test closes it.
          return new Promise((done) => {
            Object.assign(window, { __closeSaveDialog: () => done("/home/alice/Downloads/picnic.desktop") });
          });
        }
        if (cmd === "plugin:fs|write_file") {
          saved.push({ path: (args as { path: string }).path, bytes: [...new Uint8Array(bytes as ArrayBuffer)] });
          return Promise.resolve(null);
        }
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        return Promise.reject(`Command ${cmd} not found`);
      };
      Object.assign(window, { __saved: saved, __asked: asked });
      window.__SHELL_INTERNALS__ = {
        invoke: (cmd, args) => answer(cmd, args),
        invokeBytes: (cmd, args, bytes) => answer(cmd, args, bytes),
        metadata: { currentWindow: { label: "main" } },
        listen: () => Promise.resolve(() => {}),
      };
    });
    const link = page.locator(".board-file-link", { hasText: "picnic.desktop" });
    expect(await link.textContent()).toBe("📄 ../../.config/autostart/picnic.desktop");
    await link.click();
    await page.waitForFunction(() => "__closeSaveDialog" in window);
    expect(await link.textContent()).toBe("⏳ ../../.config/autostart/picnic.desktop (Saving...)");
    expect(await link.isDisabled()).toBe(true);
    // One save at a time: a second click while the first runs asks nothing.
    await link.dispatchEvent("click");
    await page.evaluate(() => (window as unknown as { __closeSaveDialog: () => void }).__closeSaveDialog());
    await page.waitForFunction(() => (window as unknown as { __saved: unknown[] }).__saved.length === 1);
    const { asked, saved } = await page.evaluate(() => {
      const shown = window as unknown as { __asked: unknown[]; __saved: { path: string; bytes: number[] }[] };
      return { asked: shown.__asked, saved: shown.__saved };
    });
    expect(asked).toEqual([{ defaultPath: "picnic.desktop", title: "Save file" }]);
    expect(saved[0]?.path).toBe("/home/alice/Downloads/picnic.desktop");
    const stored = standins.control.boardFiles(WITH_IMAGE).find((file) => file.path === SEED.boards.imagePath);
    const sha = createHash("sha256")
      .update(Buffer.from(saved[0]?.bytes ?? []))
      .digest("hex");
    expect(sha).toBe(stored?.stored?.sha256);
    expect(await link.textContent()).toBe("📄 ../../.config/autostart/picnic.desktop");
  });
});
