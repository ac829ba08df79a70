// A channel's boards in the real program against the stand-ins. In
// Northwind's "General" Alice writes an article with a photo (carrying a GPS
// position) and a PDF, each picked in the program's own open dialog; both
// reach the storage stand-in, the photo without its position. The article
// she is then shown opens its photo in the gallery window and saves its PDF
// through the save dialog into the folder she chose. Last, the board she
// chose is the one shown again after the program restarts in the same home.
// The cases build on each other in file order.
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { waitForSignedIn, waitInPage } from "./harness/appShell.js";
import {
  chooseBoard,
  clickWhenSettled,
  fillField,
  openBoardScreen,
  pickerEntries,
  pickThroughOpenDialog,
  saveDialog,
  saveIntoFolder,
  waitForBoardScreen,
} from "./harness/boards.js";
import { waitForBridge } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import { openChannel } from "./harness/conversation.js";
import { jpegGpsEntryCount, makeJpeg, makePdf } from "./harness/mediaFixtures.js";
import { clickWhenReady, closeSignedIn, startSignedIn, type SignedIn } from "./harness/signedIn.js";
import { waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows, type XWindow } from "./harness/x11.js";

const session = useTestSession();
const { alice } = SEED.users;
const CHANNEL = SEED.channels.teamGeneral;
const GALLERY_TITLE = "^Halvoren - Media$";
const PHOTO = { name: "harbour.jpg", width: 640, height: 480 };
const PDF = "minutes.pdf";
const TITLE = "Harbour clean-up on Saturday";
const CONTENT = "Meet at the pier at nine.\nGloves and bags are provided.";

interface StoredAttachment {
  original_url: string;
  type: string;
  mime_type: string;
  filename: string;
  size: number;
  width: number;
  height: number;
}

interface StoredArticle {
  id: string;
  title: string;
  content: string;
  author_id: string;
  attachments: StoredAttachment[];
}

interface HandOff {
  items: { attachment: { type: string; filename: string; original_url: string }; messageId?: string }[];
  index: number;
}

let started: Partial<SignedIn> = {};
let photoBytes: Buffer;
let pdfBytes: Buffer;
let photoPath: string;
let pdfPath: string;
let article: StoredArticle;

const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");
const driven = (): WebDriverSession => {
  if (started.driven === undefined) throw new Error("the program is not running");
  return started.driven;
};
const standins = () => (started as SignedIn).standins;

/** A call as Alice, answered by the stand-in as the server would answer her. */
function rpc(method: string, params: Record<string, unknown>): Record<string, unknown> {
  const answer = standins().control.rpcAs(alice, method, params);
  if ("error" in answer) throw new Error(`${method} refused: ${JSON.stringify(answer.error)}`);
  return answer.result;
}

/** Northwind's "General", from a program just started (or restarted) in Northwind or elsewhere. */
async function openGeneral(): Promise<void> {
  const inNorthwind = await driven().executeSync(
    `return document.querySelector(".workspace-header-title")?.textContent === "Northwind";`,
  );
  if (inNorthwind !== true) {
    await clickWhenReady(driven(), ".workspace-header-btn", "the space button");
    await clickWhenReady(driven(), `.workspace-drawer-item[data-tenant-id="${SEED.tenant}"]`, "Northwind's entry");
    await waitInPage(
      driven(),
      `return document.querySelector(".workspace-header-title")?.textContent === "Northwind";`,
      "Northwind on screen",
    );
  }
  await openChannel(driven(), CHANNEL, "General");
}

beforeAll(async () => {
  const s = session();
  const pictures = join(s.home.home, "Pictures");
  const documents = join(s.home.home, "Documents");
  mkdirSync(pictures, { recursive: true });
  mkdirSync(documents, { recursive: true });
  photoPath = await makeJpeg(pictures, PHOTO.name, { ...PHOTO, gps: true });
  pdfPath = makePdf(documents, PDF, "Minutes of the harbour meeting");
  photoBytes = readFileSync(photoPath);
  pdfBytes = readFileSync(pdfPath);
  started = await startSignedIn(s, alice);
  await openGeneral();
}, 120_000);

afterAll(async () => {
  await closeSignedIn(session(), started);
});

describe("an article with a photo and a PDF", () => {
  it("is saved with both files picked in the open dialog, and both stand in the storage stand-in", async () => {
    const s = session();
    expect(jpegGpsEntryCount(photoBytes)).toBe(5);
    await openBoardScreen(driven(), "General");

    await clickWhenSettled(driven(), ".board-create-btn", "the write button");
    await fillField(driven(), ".board-create-title", TITLE);
    await fillField(driven(), ".board-create-content", CONTENT);
    await pickThroughOpenDialog(s, driven(), ".board-attach-add", photoPath);
    await waitInPage(
      driven(),
      `return document.querySelector(".board-create-form")?.textContent.includes("Photos 1/10 · Files 0/5");`,
      "the photo among the attachments",
    );
    await pickThroughOpenDialog(s, driven(), ".board-attach-add", pdfPath);
    await waitInPage(
      driven(),
      `const row = document.querySelector(".board-create-attachments");
       const form = document.querySelector(".board-create-form");
       return row?.textContent.includes(arguments[0]) && form?.textContent.includes("Photos 1/10 · Files 1/5");`,
      "the PDF among the attachments",
      { args: [PDF] },
    );
    await clickWhenSettled(driven(), ".board-save-btn", "the save button");

    // Saved, the article is the one shown: its row is the chosen one.
    const screen = await waitForBoardScreen(
      driven(),
      (shown) =>
        shown.rows.some((row) => row.active && row.text.includes(TITLE)) && !shown.rows.some((row) => row.id === ""),
      "the saved article's row, chosen",
      60_000,
    );

    const found = rpc("getBoardArticles", {
      board_id: SEED.boards.general,
      offset: 0,
      limit: 20,
      search: TITLE,
    }).articles as StoredArticle[];
    expect(found.map((entry) => entry.title)).toEqual([TITLE]);
    article = rpc("getBoardArticle", { article_id: found[0]?.id ?? "" }) as unknown as StoredArticle;
    expect(screen.rows.find((row) => row.active)?.id).toBe(article.id);
    expect(article).toMatchObject({ title: TITLE, content: CONTENT, author_id: alice });
    expect(article.attachments).toMatchObject([
      { type: "image", mime_type: "image/jpeg", filename: PHOTO.name, width: PHOTO.width, height: PHOTO.height },
      { type: "document", mime_type: "application/pdf", filename: PDF, size: pdfBytes.length },
    ]);

    // Presigned as board files, each under its own name.
    expect(article.attachments.map((file) => file.original_url)).toEqual([
      expect.stringMatching(/^files\/board\/[^/]+\/harbour\.jpg$/),
      expect.stringMatching(/^files\/board\/[^/]+\/minutes\.pdf$/),
    ]);

    const [photo, pdf] = article.attachments.map((file) => standins().store.objects.get(file.original_url)?.bytes);
    // The photo goes up as it is, only its position cleared.
    expect(photo?.length).toBe(photoBytes.length);
    expect(photo === undefined ? null : jpegGpsEntryCount(photo)).toBe(0);
    expect(pdf === undefined ? null : sha256(pdf)).toBe(sha256(pdfBytes));
  });

  it("opens its photo in the gallery window with the article's media handed over", async () => {
    const s = session();
    // Clicked once drawn, so that the click lands on the photo and not on its spinner.
    await waitInPage(
      driven(),
      `const frame = document.querySelector(".board-detail-attachments .board-media-frame.loaded");
       const image = frame?.querySelector("img");
       return image != null && image.complete && image.naturalWidth > 0;`,
      "the photo drawn in the article",
    );
    await clickWhenSettled(driven(), ".board-detail-attachments .board-media-frame.loaded img", "the photo");
    const window = await waitFor(
      async () => {
        const found = await mappedWindows(s.env, GALLERY_TITLE);
        return found.length === 1 ? found[0] : null;
      },
      { timeoutMs: 20_000, what: "the gallery window" },
    );
    const handOff = JSON.parse(
      String(await driven().executeSync(`return localStorage.getItem("gallery_data");`)),
    ) as HandOff | null;
    expect(handOff?.index).toBe(0);
    expect(handOff?.items).toHaveLength(1);
    expect(handOff?.items[0]).toMatchObject({
      messageId: article.id,
      attachment: { type: "image", filename: PHOTO.name },
    });
    // Handed over as a web address the gallery can load, not as a storage path.
    expect(handOff?.items[0]?.attachment.original_url).toMatch(/^https?:\/\//);

    await closeGallery(window);
  });

  it("saves its PDF through the save dialog into the chosen folder with the stored bytes", async () => {
    const s = session();
    const folder = join(s.home.home, "Downloads", "harbour");
    mkdirSync(folder, { recursive: true });
    const stored = standins().store.objects.get(article.attachments[1]?.original_url ?? "")?.bytes;
    expect(stored).toBeDefined();

    await waitInPage(
      driven(),
      `const link = [...document.querySelectorAll(".board-detail-attachments .board-file-link")]
         .find((button) => button.textContent.includes(arguments[0]));
       if (link === undefined || link.disabled) return false;
       link.click();
       return true;`,
      "the PDF's save button",
      { args: [PDF] },
    );
    const dialog = await saveDialog(s);
    // The proposed name is the attachment's: only the folder is typed in front of it.
    await saveIntoFolder(s, dialog, folder);

    const target = join(folder, PDF);
    const saved = await waitFor(
      () => {
        try {
          const bytes = readFileSync(target);
          return bytes.length === stored?.length ? bytes : null;
        } catch {
          return null;
        }
      },
      { timeoutMs: 15_000, what: `the PDF saved as ${target}` },
    );
    expect(sha256(saved)).toBe(sha256(stored ?? Buffer.alloc(0)));
    await waitInPage(
      driven(),
      `const link = [...document.querySelectorAll(".board-detail-attachments .board-file-link")]
         .find((button) => button.textContent.includes(arguments[0]));
       return link !== undefined && !link.disabled && link.textContent.trim() === "📄 " + arguments[0];`,
      "the PDF's button back to its normal look",
      { args: [PDF] },
    );
  });
});

describe("the board chosen last", () => {
  it("is shown again after a restart in the same home", async () => {
    const s = session();
    const notices = SEED.boards.notices;
    await chooseBoard(driven(), "Notices");
    expect(
      await driven().executeSync(`return localStorage.getItem(arguments[0]);`, [`boardContainerId_${CHANNEL}`]),
    ).toBe(notices);

    await s.closeProgram(driven());
    // Forgotten at once: should the next start fail, the file's end has no ended program to close.
    started.driven = undefined;
    started.driven = await s.openProgram();
    await waitForBridge(driven());
    await waitForSignedIn(driven());
    await openGeneral();
    const seq = standins().control.readLog().at(-1)?.seq ?? 0;
    await openBoardScreen(driven(), "Notices");

    const entries = await pickerEntries(driven());
    expect(entries.filter((entry) => entry.selected)).toEqual([{ name: "Notices ✓", selected: true }]);
    expect(entries).toContainEqual({ name: "General", selected: false });
    // Straight to the stored board: no page of the default board was asked for on the way.
    const boardsAsked = standins()
      .control.readLog(seq)
      .filter((entry) => entry.kind === "rpc" && entry.name === "getBoardArticles")
      .map((entry) => (entry.detail?.params as { board_id?: string } | undefined)?.board_id);
    expect(boardsAsked.length).toBeGreaterThan(0);
    expect(new Set(boardsAsked)).toEqual(new Set([notices]));
  });
});

/**
 * Escape in the gallery window closes it. The window has just been mapped
 * and there is no window manager: the key is sent again until it is gone.
 */
async function closeGallery(window: XWindow): Promise<void> {
  const env = session().env;
  await waitFor(
    async () => {
      await runChecked("xdotool", ["windowfocus", "--sync", String(window.id)], env);
      await runChecked("xdotool", ["key", "Escape"], env);
      return waitFor(async () => ((await mappedWindows(env, GALLERY_TITLE)).length === 0 ? true : null), {
        timeoutMs: 3_000,
        what: "the gallery window gone",
      }).catch(() => null);
    },
    { timeoutMs: 20_000, what: "the gallery closed by Escape" },
  );
}
