// Files dragged between the program and another application on the same X
// display: into the window (the page hears enter, over and drop with the
// paths) and out of it (the other application receives the file's URI and
// the page learns that it was dropped); then a message's attachments
// dragged out of the conversation, from the open cache at once or after a
// download on the second gesture, and never taken back in as new files.
import { randomBytes } from "node:crypto";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import { openChannel } from "./harness/conversation.js";
import { ManagedProcess } from "./harness/process.js";
import { APP_IDENTIFIER, REPO_ROOT } from "./harness/program.js";
import { startSignedIn } from "./harness/signedIn.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const PEER = join(REPO_ROOT, "e2e", "harness", "drag_peer.py");
// Inside the peer's window (see drag_peer.py) and inside the program's.
const AT_PEER = [1160, 200] as const;
const AT_PROGRAM = [500, 350] as const;

let driven: WebDriverSession;
let standins: Standins;
let file: string;

// Signed in, so that the conversation's own drag-out and drop can be tried
// at the end; no conversation is open until then, so nothing in the page
// takes the raw drops of the first cases.
beforeAll(async () => {
  const s = session();
  file = join(s.home.dataHome, "report.txt");
  writeFileSync(file, "quarterly numbers\n");
  ({ standins, driven } = await startSignedIn(s, alice));
  await showMainWindowAtTheOrigin();
}, 120_000);
afterAll(async () => {
  await standins?.stop();
});

async function startPeer(...args: string[]): Promise<ManagedProcess> {
  const s = session();
  const peer = ManagedProcess.start("drag-peer", "/usr/bin/python3", [PEER, ...args], { env: s.env, logFile: s.log });
  await peer.waitForOutput(/^ready$/m, 15_000, "stdout");
  return peer;
}

// Moves the pointer in small steps, as a hand would: drag sources and
// targets only notice motion they see.
async function glide(from: readonly [number, number], to: readonly [number, number]): Promise<void> {
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from[0] + ((to[0] - from[0]) * i) / steps);
    const y = Math.round(from[1] + ((to[1] - from[1]) * i) / steps);
    await runChecked("xdotool", ["mousemove", String(x), String(y)], session().env);
    await sleep(50);
  }
  await sleep(200);
}

async function pointer(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

async function dropFromPeer(path: string): Promise<void> {
  await driven.executeAsync(`
    const done = arguments[0];
    window.__dropped = null;
    window.__SHELL_INTERNALS__.listen("shell://drag-drop", (payload) => { window.__dropped = payload; })
      .then(() => done(true));`);
  const peer = await startPeer("source", path);
  try {
    await pointer("mousemove", String(AT_PEER[0]), String(AT_PEER[1]));
    await pointer("mousedown", "1");
    await glide(AT_PEER, AT_PROGRAM);
    await pointer("mouseup", "1");
    await waitFor(async () => driven.executeSync("return window.__dropped;"), {
      timeoutMs: 10_000,
      what: "a drop event in the page",
    });
  } finally {
    await peer.stop();
  }
}

type Outcome = { value: unknown } | { error: string };

function errorOf(outcome: Outcome): string {
  return "error" in outcome ? outcome.error : `no error: ${JSON.stringify(outcome.value)}`;
}

// A file command as the page gives it, answered or refused.
async function fs(command: string, path: string): Promise<Outcome> {
  return (await driven.executeAsync(
    `
    const [command, path, done] = arguments;
    window.__SHELL_INTERNALS__.invoke("plugin:fs|" + command, { path }).then(
      (value) => done({ value: command === "stat" ? value.size : value }),
      (error) => done({ error: String(error) }),
    );`,
    [command, path],
  )) as Outcome;
}

async function showMainWindowAtTheOrigin(): Promise<void> {
  const s = session();
  await waitForBridge(driven);
  const [window] = await waitFor(
    async () => {
      const found = await mappedWindows(s.env, "^Halvoren$");
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the main window" },
  );
  await runChecked("xdotool", ["windowmove", String(window?.id), "0", "0"], s.env);
}

describe("dragging files", () => {
  it("into the window: the page hears enter, over and drop with the file's path", async () => {
    await driven.executeAsync(`
      const done = arguments[0];
      window.__drags = [];
      const names = ["shell://drag-enter", "shell://drag-over", "shell://drag-drop", "shell://drag-leave"];
      Promise.all(names.map((name) =>
        window.__SHELL_INTERNALS__.listen(name, (payload) => window.__drags.push({ name, payload })),
      )).then(() => done(true));`);
    const peer = await startPeer("source", file);
    try {
      await pointer("mousemove", String(AT_PEER[0]), String(AT_PEER[1]));
      await pointer("mousedown", "1");
      await glide(AT_PEER, AT_PROGRAM);
      await pointer("mouseup", "1");

      const drags = await waitFor(
        async () => {
          const seen = (await driven.executeSync("return window.__drags;")) as { name: string; payload: unknown }[];
          return seen.some((event) => event.name === "shell://drag-drop") ? seen : null;
        },
        { timeoutMs: 10_000, what: "a drop event in the page" },
      );
      const names = drags.map((event) => event.name);
      expect(names[0]).toBe("shell://drag-enter");
      expect(names).toContain("shell://drag-over");
      expect(names.at(-1)).toBe("shell://drag-drop");
      expect(drags[0]?.payload).toMatchObject({ paths: [file] });
      const drop = drags.at(-1)?.payload as { paths: string[]; position: { x: number; y: number } };
      expect(drop.paths).toEqual([file]);
      // Where the pointer let go, in the web view's coordinates.
      expect(drop.position).toEqual({ x: AT_PROGRAM[0], y: AT_PROGRAM[1] });
    } finally {
      await peer.stop();
    }
  });

  it("out of the window: the other application receives the file and the page hears it was dropped", async () => {
    const peer = await startPeer("target");
    try {
      await pointer("mousemove", String(AT_PROGRAM[0]), String(AT_PROGRAM[1]));
      await pointer("mousedown", "1");
      await driven.executeSync(
        `
        window.__dragResult = null;
        window.__SHELL_INTERNALS__
          .invoke("plugin:drag|start_drag", { item: [arguments[0]], options: { mode: "copy" } })
          .then((answer) => { window.__dragResult = answer; }, (error) => { window.__dragResult = { error: String(error) }; });`,
        [file],
      );
      await sleep(300);
      await glide(AT_PROGRAM, AT_PEER);
      await pointer("mouseup", "1");

      await peer.waitForOutput(/^dropped /m, 10_000, "stdout");
      expect(peer.stdout).toContain(`dropped file://${file}`);
      const result = await waitFor(async () => driven.executeSync("return window.__dragResult;"), {
        timeoutMs: 10_000,
        what: "the drag's result in the page",
      });
      expect(result).toEqual({ result: "dropped" });
    } finally {
      await peer.stop();
    }
  });

  it("a dropped file stays readable by the page after a restart, and the shell's record of it never is", async () => {
    const s = session();
    const dropped = join(s.home.dataHome, "draft.txt");
    const notDropped = join(s.home.dataHome, "diary.txt");
    writeFileSync(dropped, "draft to send\n");
    writeFileSync(notDropped, "private\n");
    const store = join(s.home.dataHome, APP_IDENTIFIER, "shell", "chosen-files.json");
    expect(errorOf(await fs("read_text_file", dropped))).toContain("path not allowed");

    await dropFromPeer(dropped);
    expect(await fs("read_text_file", dropped)).toEqual({ value: "draft to send\n" });

    await s.closeProgram(driven);
    driven = await s.openProgram();
    await showMainWindowAtTheOrigin();
    // What a retry of an interrupted send does with its stored path.
    expect(await fs("stat", dropped)).toEqual({ value: 14 });
    expect(await fs("read_text_file", dropped)).toEqual({ value: "draft to send\n" });
    expect(errorOf(await fs("read_text_file", notDropped))).toContain("path not allowed");
    for (const command of ["read_text_file", "exists", "stat"])
      expect(errorOf(await fs(command, store))).toContain("path not allowed");
  });
});

describe("a message's attachments dragged out of the conversation", () => {
  const cachedBytes = randomBytes(64 * 1024);
  const uncachedBytes = randomBytes(2 * 1024 * 1024);
  let cachedFile: SentFile;
  let uncachedFile: SentFile;
  let openCache: string;

  beforeAll(async () => {
    cachedFile = sendFile("minutes.pdf", cachedBytes);
    uncachedFile = sendFile("budget.xlsx", uncachedBytes);
    openCache = join(await appCacheDir(), "halvoren-open");
    // As an earlier "Open with app" would have left it.
    mkdirSync(join(openCache, cachedFile.id), { recursive: true });
    writeFileSync(join(openCache, cachedFile.id, "minutes.pdf"), cachedBytes);
    await openChannel(driven, SEED.channels.aliceBob, "Bob");
    for (const sent of [cachedFile, uncachedFile]) await rowOf(sent);
  }, 60_000);

  it("a cached attachment goes to the other application at once", async () => {
    // Were it fetched again, the storage server would refuse it.
    standins.control.failStorageGets({ pathContains: "minutes.pdf", status: 500, times: 1000 });
    const peer = await startPeer("target");
    try {
      await dragOut(await rowOf(cachedFile), AT_PEER);
      await peer.waitForOutput(/^dropped /m, 10_000, "stdout");
      expect(peer.stdout).toContain(`dropped file://${join(openCache, cachedFile.id, "minutes.pdf")}`);
    } finally {
      await peer.stop();
      standins.control.clearStorageFaults();
    }
  });

  it("an uncached one downloads on the first gesture and goes on the second, after the ready notice", async () => {
    const row = await rowOf(uncachedFile);
    // A short drag released inside the window: only the download.
    await pointer("mousemove", String(row.x), String(row.y));
    await pointer("mousedown", "1");
    await glide([row.x, row.y], [row.x + 30, row.y]);
    await pointer("mouseup", "1");
    await waitInPage(
      driven,
      `const row = document.getElementById("msg-" + arguments[0]);
       const notice = row?.querySelector(".drag-out-notice");
       const line = document.querySelector(".drag-out-status.ready");
       return notice?.textContent === "Ready — drag again to save" && line !== null ? line.textContent : false;`,
      "the ready notice on the row and in the status line",
      { args: [uncachedFile.messageId], timeoutMs: 20_000 },
    );
    const cachedPath = join(openCache, uncachedFile.id, "budget.xlsx");
    expect(readdirSync(join(openCache, uncachedFile.id))).toEqual(["budget.xlsx"]);
    expect(readFileSync(cachedPath).equals(uncachedBytes)).toBe(true);

    const peer = await startPeer("target");
    try {
      await dragOut(await rowOf(uncachedFile), AT_PEER);
      await peer.waitForOutput(/^dropped /m, 10_000, "stdout");
      expect(peer.stdout).toContain(`dropped file://${cachedPath}`);
    } finally {
      await peer.stop();
    }
  });

  it("dropped back onto the window, from the drag itself or later from the desktop, it adds nothing", async () => {
    const cachedPath = join(openCache, cachedFile.id, "minutes.pdf");
    // The user's own drag let go over the window.
    await recordDrops();
    await dragOut(await rowOf(cachedFile), AT_PROGRAM);
    await waitForDrop();
    // The same file offered by another application.
    await recordDrops();
    const source = await startPeer("source", cachedPath);
    try {
      await dragFromPeer();
      await waitForDrop();
    } finally {
      await source.stop();
    }
    expect(await previewNames()).toEqual(null);

    // A file from elsewhere still reaches the composer's preview.
    const other = join(session().home.dataHome, "agenda.txt");
    writeFileSync(other, "agenda\n");
    const peer = await startPeer("source", other);
    try {
      await dragFromPeer();
      const names = await waitFor(previewNames, { timeoutMs: 10_000, what: "the preview of the dropped file" });
      expect(names).toEqual(["agenda.txt"]);
    } finally {
      await peer.stop();
    }
  });

  interface SentFile {
    id: string;
    messageId: string;
  }

  function sendFile(name: string, bytes: Buffer): SentFile {
    const message = standins.control.storeMessageWithFiles({
      channelId: SEED.channels.aliceBob,
      senderId: bob,
      files: [{ name, contentType: "application/octet-stream", bytes }],
    });
    const id = message.attachments?.[0]?.id;
    const messageId = message.id;
    if (id === undefined || messageId === undefined) throw new Error("the stand-in stored no attachment");
    return { id, messageId };
  }
});

async function appCacheDir(): Promise<string> {
  return (await driven.executeAsync(`
    const done = arguments[0];
    window.__SHELL_INTERNALS__.invoke("plugin:path|resolve_directory", { directory: "AppCache" })
      .then(done, (error) => done("failed: " + String(error)));`)) as string;
}

/** The middle of the message's file row on the screen (the window sits at the origin, unzoomed). */
async function rowOf(sent: { messageId: string }): Promise<{ x: number; y: number }> {
  return waitInPage<{ x: number; y: number }>(
    driven,
    `const row = document.getElementById("msg-" + arguments[0])?.querySelector(".attachment-file");
     if (row == null) return null;
     row.scrollIntoView({ block: "center" });
     const box = row.getBoundingClientRect();
     if (box.width === 0) return null;
     return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`,
    "the file row",
    { args: [sent.messageId] },
  );
}

/** Presses on the element, moves past the drag distance, waits for the drag to start, then carries it to `to`. */
async function dragOut(from: { x: number; y: number }, to: readonly [number, number]): Promise<void> {
  await pointer("mousemove", String(from.x), String(from.y));
  await pointer("mousedown", "1");
  await glide([from.x, from.y], [from.x + 20, from.y]);
  await waitFor(async () => driven.executeSync(`return document.querySelector(".drag-out-pending") === null;`), {
    timeoutMs: 10_000,
    what: "the drag to leave its pending state",
  });
  await sleep(300);
  await glide([from.x + 20, from.y], to);
  await pointer("mouseup", "1");
}

async function recordDrops(): Promise<void> {
  await driven.executeAsync(`
    const done = arguments[0];
    window.__dropped = null;
    window.__SHELL_INTERNALS__.listen("shell://drag-drop", (payload) => { window.__dropped = payload; })
      .then(() => done(true));`);
}

async function waitForDrop(): Promise<void> {
  await waitFor(async () => driven.executeSync("return window.__dropped;"), {
    timeoutMs: 10_000,
    what: "a drop event in the page",
  });
  // The page checks the dropped paths against the open cache (one round
  // trip to the shell) before it would show them.
  await driven.executeAsync(`
    const done = arguments[0];
    window.__SHELL_INTERNALS__.invoke("plugin:path|resolve_directory", { directory: "AppCache" })
      .then(() => setTimeout(() => done(true), 300), () => done(false));`);
}

async function dragFromPeer(): Promise<void> {
  await pointer("mousemove", String(AT_PEER[0]), String(AT_PEER[1]));
  await pointer("mousedown", "1");
  await glide(AT_PEER, AT_PROGRAM);
  await pointer("mouseup", "1");
}

/** The names in the composer's preview of dropped files, or null when it is not open. */
async function previewNames(): Promise<string[] | null> {
  return (await driven.executeSync(`
    if (document.querySelector(".attach-preview") === null) return null;
    return [...document.querySelectorAll(".attach-preview-name")].map((name) => name.textContent);`)) as
    string[] | null;
}
