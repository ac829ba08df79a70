// A message's files in the real program, with the stand-ins: a file row's
// save goes through the GTK save dialog, writes the stored bytes where the
// user chose and shows them through the desktop's file manager (a recording
// org.freedesktop.FileManager1 on the private bus), and a sender's misleading
// name is proposed made plain, in the downloads folder; a voice clip (AAC in MP4,
// its index after the samples) plays from the storage server to its end and
// again.
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { signInThroughBrowser, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { runChecked } from "./harness/command.js";
import { openChannel } from "./harness/conversation.js";
import { REPO_ROOT } from "./harness/program.js";
import { startFileManagerRecorder, type FileManagerRecorder } from "./harness/fileManager.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows } from "./harness/x11.js";

// No sound card here: OpenAL's null output lets the clip play on a real clock.
const session = useTestSession({ env: { ALSOFT_DRIVERS: "null" } });
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const FILE_KEY = `chat/${CHANNEL}/report.pdf`;
const CLIP_KEY = `chat/${CHANNEL}/clip.m4a`;
const CLIP_SECONDS = 3;
const CLIP_TIME = `0:${String(CLIP_SECONDS).padStart(2, "0")}`;

let standins: Standins;
let driven: WebDriverSession;
let fileManager: FileManagerRecorder;
let fileMessageId: string;
let trickyMessageId: string;
let clipMessageId: string;
const fileBytes = randomBytes(200 * 1024);

const PYTHON = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

/** An AAC clip in MP4 with its index at the end, as a recorder writes it (tone_clip.py). */
async function toneClip(env: NodeJS.ProcessEnv, dir: string, seconds: number): Promise<Buffer> {
  const file = join(dir, "clip.m4a");
  await runChecked(PYTHON, [join(REPO_ROOT, "e2e", "harness", "tone_clip.py"), String(seconds), file], env);
  return readFileSync(file);
}

const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  const clip = await toneClip(s.env, s.home.work, CLIP_SECONDS);
  standins.store.put(FILE_KEY, fileBytes, "application/pdf");
  standins.store.put(CLIP_KEY, clip, "audio/mp4");
  const attachment = { id: "", thumbnail_url: "" };
  fileMessageId = standins.world.addMessage({
    channel_id: CHANNEL,
    sender_id: bob,
    type: "file",
    content: "",
    attachments: [
      {
        ...attachment,
        id: "2b4f8a52-5d6e-4c4f-9a55-0c1c8a1f0001",
        type: "file",
        mime_type: "application/pdf",
        original_url: FILE_KEY,
        filename: "report.pdf",
        size: fileBytes.length,
      },
    ],
    metadata: null,
    reply_to_id: null,
  }).id;
  // A name chosen to mislead: hidden, and shown reversed ("exe.txt") by the
  // right-to-left override.
  trickyMessageId = standins.world.addMessage({
    channel_id: CHANNEL,
    sender_id: bob,
    type: "file",
    content: "",
    attachments: [
      {
        ...attachment,
        id: "2b4f8a52-5d6e-4c4f-9a55-0c1c8a1f0003",
        type: "file",
        mime_type: "application/pdf",
        original_url: FILE_KEY,
        filename: ".hidden\u202Etxt.exe",
        size: fileBytes.length,
      },
    ],
    metadata: null,
    reply_to_id: null,
  }).id;
  clipMessageId = standins.world.addMessage({
    channel_id: CHANNEL,
    sender_id: bob,
    type: "audio",
    content: "",
    attachments: [
      {
        ...attachment,
        id: "2b4f8a52-5d6e-4c4f-9a55-0c1c8a1f0002",
        type: "audio",
        mime_type: "audio/mp4",
        original_url: CLIP_KEY,
        filename: "clip.m4a",
        size: clip.length,
        duration: CLIP_SECONDS,
      },
    ],
    metadata: null,
    reply_to_id: null,
  }).id;
  // The desktop's downloads folder, where a save starts (XDG user directories).
  mkdirSync(join(s.home.home, "Downloads"), { recursive: true });
  writeFileSync(join(s.home.configHome, "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  fileManager = await startFileManagerRecorder(s.env, join(s.home.work, "file-manager.json"), s.log);
  installTestBrowser(s.home);
  driven = await s.openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await openChannel(driven, CHANNEL, "Bob");
}, 120_000);

afterAll(async () => {
  await fileManager?.process.stop();
  await standins?.stop();
});

/** Clicks the element in the message's row once it is there and enabled. */
async function clickInRow(messageId: string, selector: string, what: string): Promise<void> {
  await waitInPage(
    driven,
    `const element = document.querySelector("#msg-" + arguments[0] + " " + arguments[1]);
     if (element === null || element.disabled) return false;
     element.click();
     return true;`,
    what,
    { args: [messageId, selector] },
  );
}

/** The storage server's answers to requests for that object, in order, with the range asked for. */
function storageAnswers(key: string): { status: number | undefined; range: unknown }[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.server === "storage" && entry.path?.split("?")[0] === `/${key}`)
    .map((entry) => ({ status: entry.status, range: entry.detail?.range }));
}

describe("a file row", () => {
  it("saves the stored bytes where the user chose and shows them in the file manager", async () => {
    const s = session();
    const target = join(s.home.home, "Documents", "saved-report.pdf");
    mkdirSync(join(target, ".."), { recursive: true });

    await clickInRow(fileMessageId, ".attachment-file-action", "the file row's save button");
    const [dialog] = await waitFor(
      async () => {
        const found = await mappedWindows(s.env, "^Save file$");
        return found.length === 1 ? found : null;
      },
      { timeoutMs: 15_000, what: "the save dialog" },
    );
    expect(
      await driven.executeSync(
        `return document.querySelector("#msg-" + arguments[0] + " .attachment-file-meta")?.textContent;`,
        [fileMessageId],
      ),
    ).toBe("Saving...");
    // The chooser runs in the program itself (no portal): the path is typed
    // over the proposed name as a user would.
    await runChecked("xdotool", ["windowfocus", "--sync", String(dialog?.id)], s.env);
    await runChecked("xdotool", ["key", "ctrl+a"], s.env);
    await runChecked("xdotool", ["type", "--delay", "20", target], s.env);
    await sleep(300);
    await runChecked("xdotool", ["key", "Return"], s.env);

    const [shown] = await waitFor(() => (fileManager.calls().length > 0 ? fileManager.calls() : null), {
      timeoutMs: 20_000,
      what: "the file manager to be asked to show the saved file",
    });
    expect(shown).toMatchObject({ method: "ShowItems", uris: [`file://${target}`] });
    expect(existsSync(target) && statSync(target).size).toBe(fileBytes.length);
    expect(sha256(readFileSync(target))).toBe(sha256(fileBytes));
    expect(storageAnswers(FILE_KEY)).toEqual([{ status: 200, range: undefined }]);

    await waitInPage(
      driven,
      `const row = document.getElementById("msg-" + arguments[0]);
       return row?.querySelector(".attachment-file-action")?.disabled === false &&
         row.querySelector(".attachment-file-meta")?.textContent === "200.0 KB";`,
      "the row back to its normal look",
      { args: [fileMessageId] },
    );
  });

  it("proposes a misleading name made plain and starts in the downloads folder", async () => {
    const s = session();
    await clickInRow(trickyMessageId, ".attachment-file-action", "the second file row's save button");
    const [dialog] = await waitFor(
      async () => {
        const found = await mappedWindows(s.env, "^Save file$");
        return found.length === 1 ? found : null;
      },
      { timeoutMs: 15_000, what: "the save dialog" },
    );
    // Accepted as proposed: the name and folder are the dialog's own.
    await runChecked("xdotool", ["windowfocus", "--sync", String(dialog?.id)], s.env);
    await sleep(300);
    await runChecked("xdotool", ["key", "Return"], s.env);

    const target = join(s.home.home, "Downloads", "hiddentxt.exe");
    await waitFor(() => existsSync(target) && statSync(target).size === fileBytes.length, {
      timeoutMs: 20_000,
      what: `the file saved as ${target}`,
      detail: () => `Downloads holds ${JSON.stringify(readdirSync(join(s.home.home, "Downloads")))}`,
    });
    expect(sha256(readFileSync(target))).toBe(sha256(fileBytes));
  });
});

describe("a voice clip", () => {
  const bubble = `
    const bubble = document.querySelector("#msg-" + arguments[0] + " .audio-bubble");
    if (bubble === null) return null;
    const state = {
      button: bubble.querySelector(".audio-play-btn")?.textContent,
      fill: bubble.querySelector(".audio-progress-fill")?.style.width,
      time: bubble.querySelector(".audio-time")?.textContent,
    };`;

  it("plays from the storage server, rests on its length at the end and plays again", async () => {
    expect(await waitInPage(driven, `${bubble} return state;`, "the clip's bubble", { args: [clipMessageId] })).toEqual(
      { button: "▶", fill: "0%", time: CLIP_TIME },
    );

    await clickInRow(clipMessageId, ".audio-play-btn", "the clip's play button");
    await waitInPage(
      driven,
      `${bubble} return state.button === "⏸" && state.fill !== "0%" ? state : null;`,
      "the clip to move",
      { args: [clipMessageId] },
    );
    const ended = await waitInPage(driven, `${bubble} return state.button === "▶" ? state : null;`, "the clip's end", {
      args: [clipMessageId],
      timeoutMs: 30_000,
    });
    expect(ended).toEqual({ button: "▶", fill: "0%", time: CLIP_TIME });

    // Again after the end.
    await clickInRow(clipMessageId, ".audio-play-btn", "the clip's play button");
    await waitInPage(
      driven,
      `${bubble} return state.button === "⏸" && state.fill !== "0%" ? state : null;`,
      "the clip to move again",
      { args: [clipMessageId] },
    );
    // Signed storage requests only, whole (200) or by byte ranges (206).
    const answers = storageAnswers(CLIP_KEY);
    expect(answers.length).toBeGreaterThan(0);
    expect(answers.filter(({ status }) => status !== 200 && status !== 206)).toEqual([]);
  });
});
