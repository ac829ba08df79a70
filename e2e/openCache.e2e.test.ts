// The file information dialog in the real program, against the stand-ins:
// "Open with app" downloads into the open cache and starts the desktop's
// handler for the type (a recording application registered in the test's
// own XDG directories); a type without one says so; Save goes through the
// GTK save dialog; the reveal reaches the file manager (a recording
// org.freedesktop.FileManager1 on the private bus).
import { createHash, randomBytes } from "node:crypto";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { runChecked } from "./harness/command.js";
import { openChannel } from "./harness/conversation.js";
import { startFileManagerRecorder, type FileManagerRecorder } from "./harness/fileManager.js";
import { makePdf } from "./harness/mediaFixtures.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { clickWhenReady, closeSignedIn, startSignedIn, type SignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import { sleep, waitFor } from "./harness/wait.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const HANDLER = "halvoren-test-viewer.desktop";

let started: Partial<SignedIn> = {};
let fileManager: FileManagerRecorder;
let openedRecord: string;

interface SentFile {
  messageId: string;
  attachmentId: string;
  bytes: Buffer;
  name: string;
}
let pdf: SentFile;
let archive: SentFile;

const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

/** A desktop application for PDF files whose launch writes the paths it was given into `record`. */
function registerRecordingHandler(dataHome: string, work: string, record: string): void {
  const script = join(work, "record-open.sh");
  writeFileSync(script, `#!/bin/sh\nfor path in "$@"; do printf '%s\\n' "$path" >> '${record}'; done\n`);
  chmodSync(script, 0o755);
  const applications = join(dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, HANDLER),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Test viewer",
      `Exec=${script} %f`,
      "MimeType=application/pdf;",
      "",
    ].join("\n"),
  );
  // Beside the application rather than in the configuration's list, which the harness and the program write.
  writeFileSync(join(applications, "mimeapps.list"), `[Default Applications]\napplication/pdf=${HANDLER}\n`);
}

function sendFile(name: string, contentType: string, bytes: Buffer): SentFile {
  const standins = started.standins;
  if (standins === undefined) throw new Error("the stand-ins are not running");
  const message = standins.control.storeMessageWithFiles({
    channelId: CHANNEL,
    senderId: bob,
    files: [{ name, contentType, bytes }],
  });
  const attachmentId = message.attachments?.[0]?.id;
  if (message.id === undefined || attachmentId === undefined)
    throw new Error(`the message of ${name} has no attachment`);
  return { messageId: message.id, attachmentId, bytes, name };
}

function cachedPath(file: SentFile): string {
  return join(session().home.cacheHome, APP_IDENTIFIER, "halvoren-open", file.attachmentId, file.name);
}

function driven() {
  const current = started.driven;
  if (current === undefined) throw new Error("the program is not running");
  return current;
}

/** Opens the file information dialog from the file's row. */
async function openFileInfo(file: SentFile): Promise<void> {
  await clickWhenReady(driven(), `#msg-${file.messageId} .attachment-file`, `the file row of ${file.name}`);
  await waitInPage(
    driven(),
    `return document.querySelector(".file-info-modal .file-info-name")?.textContent === arguments[0];`,
    `the file information of ${file.name}`,
    { args: [file.name] },
  );
}

async function closeFileInfo(): Promise<void> {
  await clickWhenReady(driven(), ".file-info-modal .modal-close", "the dialog's close button");
  await waitInPage(driven(), `return document.querySelector(".file-info-modal") === null;`, "the dialog to close");
}

/** Clicks the dialog's footer button with that text once every button is enabled. */
async function clickAction(label: string): Promise<void> {
  await waitInPage(
    driven(),
    `const buttons = [...document.querySelectorAll(".file-info-modal .modal-footer button")];
     if (buttons.length === 0 || buttons.some((button) => button.disabled)) return false;
     const button = buttons.find((button) => button.textContent === arguments[0]);
     if (button === undefined) return false;
     button.click();
     return true;`,
    `the button ${label}`,
    { args: [label] },
  );
}

/** The status line once the action has ended (every button enabled again). */
async function statusAfterAction(): Promise<string> {
  return waitInPage(
    driven(),
    `const buttons = [...document.querySelectorAll(".file-info-modal .modal-footer button")];
     if (buttons.length === 0 || buttons.some((button) => button.disabled)) return null;
     return document.querySelector(".file-info-modal .file-info-status")?.textContent ?? null;`,
    "the action to end",
    { timeoutMs: 20_000 },
  );
}

beforeAll(async () => {
  const s = session();
  openedRecord = join(s.home.work, "opened.txt");
  registerRecordingHandler(s.home.dataHome, s.home.work, openedRecord);
  fileManager = await startFileManagerRecorder(s.env, join(s.home.work, "file-manager.json"), s.log);
  started = await startSignedIn(s, alice);
  await openChannel(driven(), CHANNEL, "Bob");
  pdf = sendFile("report.pdf", "application/pdf", readFileSync(makePdf(s.home.work, "report.pdf")));
  archive = sendFile("backup.7z", "application/x-7z-compressed", randomBytes(64 * 1024));
}, 120_000);

afterAll(async () => {
  await fileManager?.process.stop();
  await closeSignedIn(session(), started);
});

describe("the file information dialog", () => {
  it("opens a file with the desktop's handler for its type, from the open cache", async () => {
    await openFileInfo(pdf);
    await clickAction("Open with app");
    const opened = await waitFor(
      () => {
        const lines = existsSync(openedRecord) ? readFileSync(openedRecord, "utf8").split("\n").filter(Boolean) : [];
        return lines.length === 0 ? null : lines;
      },
      { timeoutMs: 20_000, what: "the handler to be started" },
    );
    expect(opened).toEqual([cachedPath(pdf)]);
    expect(sha256(readFileSync(cachedPath(pdf)))).toBe(sha256(pdf.bytes));
    expect(await statusAfterAction()).toBe("");
    await closeFileInfo();
  });

  it("says so when no application can open the type, and keeps the downloaded copy", async () => {
    await openFileInfo(archive);
    await clickAction("Open with app");
    expect(await statusAfterAction()).toBe("No app can open this file");
    expect(sha256(readFileSync(cachedPath(archive)))).toBe(sha256(archive.bytes));
    // The PDF viewer was not taken for it.
    expect(readFileSync(openedRecord, "utf8").split("\n").filter(Boolean)).toEqual([cachedPath(pdf)]);
    await closeFileInfo();
  });

  it("saves identical bytes where the user chose in the GTK save dialog, then shows them", async () => {
    const s = session();
    const target = join(s.home.home, "Documents", "kept-report.pdf");
    mkdirSync(join(target, ".."), { recursive: true });
    const before = fileManager.calls().length;
    await openFileInfo(pdf);
    await clickAction("Save");
    const [dialog] = await waitFor(
      async () => {
        const found = await mappedWindows(s.env, "^Save file$");
        return found.length === 1 ? found : null;
      },
      { timeoutMs: 15_000, what: "the save dialog" },
    );
    // The chooser runs in the program itself: the path is typed over the proposed name as a user would.
    await runChecked("xdotool", ["windowfocus", "--sync", String(dialog?.id)], s.env);
    await runChecked("xdotool", ["key", "ctrl+a"], s.env);
    await runChecked("xdotool", ["type", "--delay", "20", target], s.env);
    await sleep(300);
    await runChecked("xdotool", ["key", "Return"], s.env);

    expect(await statusAfterAction()).toBe("");
    expect(sha256(readFileSync(target))).toBe(sha256(pdf.bytes));
    expect(fileManager.calls().slice(before)).toMatchObject([
      { method: "ShowItems", uris: [pathToFileURL(target).href] },
    ]);
    await closeFileInfo();
  });

  it("shows the downloaded file in the file manager", async () => {
    const before = fileManager.calls().length;
    await openFileInfo(archive);
    await clickAction("Show in file manager");
    expect(await statusAfterAction()).toBe("");
    expect(fileManager.calls().slice(before)).toMatchObject([
      { method: "ShowItems", uris: [pathToFileURL(cachedPath(archive)).href] },
    ]);
    await closeFileInfo();
  });
});
