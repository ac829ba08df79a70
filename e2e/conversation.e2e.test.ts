// The conversation view of the real program against the stand-ins, through
// the faults a desktop messenger lives with: an answer lost with the socket,
// an outage while others write, delete and read, the program killed in the
// middle of an upload or of a send, and a start with the servers down.
// Alice runs the program; Bob acts through a socket of his own. The cases
// build on each other in file order, so that three program starts cover them.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { randomBytes } from "node:crypto";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { connectAs } from "../standin/testing/session.ts";
import type { TestSocket } from "../standin/testing/socketClient.ts";
import { signInThroughBrowser, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { runChecked } from "./harness/command.js";
import {
  allMessages,
  cacheFile,
  clickInRow,
  openChannel,
  readCache,
  sendText,
  visibleMessages,
  type ShownMessage,
} from "./harness/conversation.js";
import { ManagedProcess } from "./harness/process.js";
import { REPO_ROOT } from "./harness/program.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const PEER = join(REPO_ROOT, "e2e", "harness", "drag_peer.py");
// Inside the drag peer's window (see drag_peer.py).
const AT_PEER = [1160, 200] as const;
const MIB = 1024 * 1024;

let standins: Standins;
let standinsUp = false;
let bobSocket: TestSocket;
let driven: WebDriverSession;
let cache: string;

async function startProgram(): Promise<void> {
  const s = session();
  driven = await s.openProgram();
  await waitForBridge(driven);
  const [window] = await waitFor(
    async () => {
      const found = await mappedWindows(s.env, "^Halvoren");
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the main window" },
  );
  // Screen and page coordinates agree with the window in the corner (there is no window manager).
  await runChecked("xdotool", ["windowmove", String(window?.id), "0", "0"], s.env);
}

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  standinsUp = true;
  installTestBrowser(s.home);
  cache = cacheFile(s.home.configHome);
  bobSocket = await connectAs(standins, bob);
  await startProgram();
  await signInThroughBrowser(driven);
  await openChannel(driven, CHANNEL, "Bob");
}, 120_000);

afterAll(async () => {
  bobSocket?.close();
  if (standinsUp) await standins.stop();
});

/** Messages of the channel on the server with that text. */
function storedWith(content: string): number {
  return (standins.world.channelMessages.get(CHANNEL) ?? []).filter((message) => message.content === content).length;
}

/** Stored file messages of the channel whose one attachment has that name. */
function storedFiles(name: string) {
  return (standins.world.channelMessages.get(CHANNEL) ?? []).filter(
    (message) => message.attachments.length === 1 && message.attachments[0]?.filename === name,
  );
}

async function cachedCount(where: string): Promise<number> {
  const [row] = await readCache(cache, `SELECT count(*) AS n FROM cached_messages WHERE ${where}`);
  return Number(row?.n);
}

function describeRows(rows: ShownMessage[] | null): string {
  return JSON.stringify(rows?.map((row) => [row.id.slice(0, 14), row.text.slice(0, 30), row.failed]));
}

async function withSocketsDown<T>(meanwhile: () => Promise<T>): Promise<T> {
  standins.control.refuseSockets(503);
  try {
    expect(standins.control.dropSockets(alice)).toBeGreaterThan(0);
    return await meanwhile();
  } finally {
    standins.control.refuseSockets(null);
  }
}

describe("a text whose answer is lost with the socket", () => {
  const text = "Lunch at noon? (sent into a dying socket)";

  it("is listed once and stored once, in the cache as on the server", async () => {
    standins.control.holdMethod("sendMessage", 1);
    await sendText(driven, text);
    await waitFor(() => standins.control.heldCalls().some((call) => call.params.content === text), {
      timeoutMs: 10_000,
      what: "the send to reach the stand-in",
    });
    await withSocketsDown(async () => {
      // The server stores the message, but Alice never hears back.
      expect(standins.control.releaseHeld("sendMessage", false)).toBe(1);
      await sleep(1500);
    });
    expect(storedWith(text)).toBe(1);

    // Whatever road the program takes (a resend, the reconnect's reload, a
    // retry of a failed mark), the end is one stored row of the text.
    let rows: ShownMessage[] | null = null;
    await waitFor(
      async () => {
        rows = await visibleMessages(driven);
        const mine = (rows ?? []).filter((row) => row.text === text);
        const failed = mine.find((row) => row.failed);
        if (failed !== undefined) await clickInRow(driven, failed.id, ".message-failed");
        return mine.length === 1 && !mine[0].id.startsWith("pending_") && !mine[0].failed;
      },
      { timeoutMs: 60_000, intervalMs: 500, what: "the text listed once as stored", detail: () => describeRows(rows) },
    );
    // And it stays that way once everything has settled.
    await sleep(2000);
    const settled = (await allMessages(driven)).filter((row) => row.text === text || row.id.startsWith("pending_"));
    expect(settled.map((row) => row.text)).toEqual([text]);
    expect(storedWith(text)).toBe(1);
    await waitFor(async () => (await cachedCount(`content = '${text}'`)) === 1, {
      timeoutMs: 10_000,
      what: "the text cached once",
    });
    expect(await cachedCount(`id LIKE 'pending_%'`)).toBe(0);
  }, 120_000);

  it("shows Bob as not having read it until his read arrives", async () => {
    const [row] = (await visibleMessages(driven))?.filter((shown) => shown.text === text) ?? [];
    expect(row?.unread).toBe("1");
    await bobSocket.request("markAsRead", { channel_id: CHANNEL });
    await waitInPage(
      driven,
      `const row = document.getElementById("msg-" + arguments[0]);
       return row !== null && row.querySelector(".message-unread-count") === null;`,
      "the read count to go",
      { args: [row.id] },
    );
  });
});

describe("an outage while Bob writes and deletes", () => {
  const doomed = "Bob will take this back";
  const texts = Array.from({ length: 60 }, (_, i) => `Bob while you were away ${String(i + 1).padStart(2, "0")}`);

  let deletedId = "";

  it("lists Bob's 60 messages in order after the reconnect, without the one he deleted", async () => {
    const deleted = (await bobSocket.request("sendMessage", {
      channel_id: CHANNEL,
      type: "text",
      content: doomed,
    })) as { id: string };
    deletedId = deleted.id;
    await waitInPage(
      driven,
      `return document.getElementById("msg-" + arguments[0]) !== null;`,
      "Bob's message to be listed",
      { args: [deleted.id] },
    );
    await waitFor(async () => (await cachedCount(`id = '${deleted.id}'`)) === 1, {
      timeoutMs: 10_000,
      what: "Bob's message in the cache",
    });

    await withSocketsDown(async () => {
      await bobSocket.request("deleteMessage", { message_id: deleted.id });
      for (const content of texts)
        await bobSocket.request("sendMessage", { channel_id: CHANNEL, type: "text", content });
    });
    const ids = new Map(
      (standins.world.channelMessages.get(CHANNEL) ?? []).map((message) => [message.content, message.id] as const),
    );

    let rows: ShownMessage[] = [];
    await waitFor(
      async () => {
        rows = await allMessages(driven);
        return rows.filter((row) => texts.includes(row.text)).length === texts.length;
      },
      {
        timeoutMs: 45_000,
        intervalMs: 1000,
        what: "Bob's 60 messages listed",
        detail: () => describeRows(rows),
      },
    );
    const listed = rows.filter((row) => row.text.startsWith("Bob while you were away"));
    expect(listed.map((row) => row.text)).toEqual(texts);
    expect(listed.map((row) => row.id)).toEqual(texts.map((content) => ids.get(content)));
    // Nothing of theirs sits between them or after them.
    const first = rows.findIndex((row) => row.text === texts[0]);
    expect(rows.slice(first).map((row) => row.text)).toEqual(texts);
    expect(rows.some((row) => row.id === deleted.id || row.text === doomed)).toBe(false);

    // The list has what the reconnect fetched; the cache keeps it for the next start.
    await waitFor(async () => (await cachedCount(`content LIKE 'Bob while you were away %'`)) === texts.length, {
      timeoutMs: 15_000,
      what: "the 60 in the cache",
    });
  }, 120_000);

  it("takes the message Bob deleted out of the cache too, so that no later start paints it", async () => {
    expect(deletedId).not.toBe("");
    await waitFor(async () => (await cachedCount(`id = '${deletedId}'`)) === 0, {
      timeoutMs: 15_000,
      what: "the deleted message gone from cached_messages",
    });
  });
});

describe("the program killed while files are on their way", () => {
  const big = "quarterly-export.bin";
  const small = "minutes.txt";
  let bigFile: string;
  let smallFile: string;
  let uploadId = "";

  async function dropFiles(paths: string[]): Promise<void> {
    const s = session();
    const [x, y] = (await driven.executeSync(`
      const zone = document.querySelector('.chat-area[data-drop-zone="chat"]');
      if (zone === null) return null;
      const box = zone.getBoundingClientRect();
      return [Math.round(Math.min(box.left + box.width / 2, 1000)), Math.round(box.top + box.height / 2)];`)) as [
      number,
      number,
    ];
    const peer = ManagedProcess.start("drag-peer", "/usr/bin/python3", [PEER, "source", ...paths], {
      env: s.env,
      logFile: s.log,
    });
    try {
      await peer.waitForOutput(/^ready$/m, 15_000, "stdout");
      const xdo = (...args: string[]) => runChecked("xdotool", args, s.env);
      await xdo("mousemove", String(AT_PEER[0]), String(AT_PEER[1]));
      await xdo("mousedown", "1");
      // In small steps, as a hand would: drag sources and targets only notice motion they see.
      for (let i = 1; i <= 12; i++) {
        await xdo(
          "mousemove",
          String(Math.round(AT_PEER[0] + ((x - AT_PEER[0]) * i) / 12)),
          String(Math.round(AT_PEER[1] + ((y - AT_PEER[1]) * i) / 12)),
        );
        await sleep(50);
      }
      await sleep(200);
      await xdo("mouseup", "1");
      await waitInPage(driven, `return document.querySelector(".attach-preview") !== null;`, "the preview dialog");
    } finally {
      await peer.stop();
    }
    expect(
      await driven.executeSync(
        `return [...document.querySelectorAll(".attach-preview-name")].map((name) => name.textContent);`,
      ),
    ).toEqual(paths.map((path) => path.split("/").pop()));
    await driven.executeSync(`document.querySelector(".attach-preview-send").click();`);
  }

  async function pendingRows(): Promise<Record<string, string | number | null>[]> {
    return readCache(cache, "SELECT client_msg_id, status, error, multipart_json FROM pending_messages");
  }

  beforeAll(() => {
    const s = session();
    bigFile = join(s.home.dataHome, big);
    smallFile = join(s.home.dataHome, small);
    writeFileSync(bigFile, randomBytes(20 * MIB));
    writeFileSync(smallFile, "1. budget\n2. hiring\n");
  });

  it("killed mid upload and mid send: both come back failed, the open upload is aborted once", async () => {
    // The second part of the big file hangs at the store, and the small file's send hangs at the server.
    standins.control.failObjectPuts({ times: 1, pathContains: big, partNumber: 2, delayMs: 600_000 });
    standins.control.holdMethod("sendMessage", 1);
    await dropFiles([bigFile, smallFile]);

    await waitFor(() => standins.control.heldCalls().some((call) => call.method === "sendMessage"), {
      timeoutMs: 20_000,
      what: "the small file's send to reach the server",
    });
    const seenPart1 = () =>
      standins.control
        .readLog()
        .some(
          (entry) =>
            entry.server === "objects" &&
            entry.name === "PUT" &&
            (entry.path ?? "").includes(big) &&
            (entry.path ?? "").includes("partNumber=1") &&
            entry.status === 200,
        );
    await waitFor(seenPart1, { timeoutMs: 30_000, what: "the big file's first part stored" });
    let rows: Record<string, string | number | null>[] = [];
    await waitFor(
      async () => {
        rows = await pendingRows();
        return (
          rows.length === 2 &&
          rows.some((row) => row.status === "sending") &&
          rows.some((row) => typeof row.multipart_json === "string")
        );
      },
      {
        timeoutMs: 15_000,
        what: "one send persisted as sending and the other with its open upload",
        detail: () => JSON.stringify(rows),
      },
    );
    const multipart = JSON.parse(String(rows.find((row) => row.multipart_json !== null)?.multipart_json)) as {
      uploadId: string;
    };
    uploadId = multipart.uploadId;
    expect(uploadId).not.toBe("");
    await sleep(500);

    await session().killProgram(driven);
    standins.control.clearObjectRules();
    const since = standins.control.readLog().at(-1)?.seq ?? 0;
    await startProgram();
    await waitInPage(driven, `return document.querySelector(".app") !== null;`, "the signed-in root", {
      timeoutMs: 30_000,
    });
    await openChannel(driven, CHANNEL, "Bob");

    const cards = await waitInPage<{ name: string; status: string; retry: boolean }[]>(
      driven,
      `const cards = [...document.querySelectorAll(".pending-file-card")].map((card) => ({
         name: card.querySelector(".pending-file-name")?.textContent ?? "",
         status: card.querySelector(".pending-file-status")?.textContent ?? "",
         retry: card.querySelector(".pending-file-retry") !== null,
       }));
       return cards.length === 2 ? cards : null;`,
      "two failed file cards",
    );
    // Both were made in the same moment: their order is not the point.
    expect(cards.sort((a, b) => a.name.localeCompare(b.name))).toEqual([
      { name: small, status: "Failed", retry: true },
      { name: big, status: "Failed", retry: true },
    ]);
    rows = await pendingRows();
    expect(rows.map((row) => [row.status, row.error, row.multipart_json])).toEqual([
      ["failed", "interrupted", null],
      ["failed", "interrupted", null],
    ]);
    const aborts = () =>
      standins.control
        .readLog(since)
        .filter((entry) => entry.path === "/api/v1/files/upload/direct/abort" && entry.detail?.upload_id === uploadId);
    await waitFor(() => aborts().length > 0, { timeoutMs: 10_000, what: "the abort of the open upload" });
    await sleep(1500);
    expect(aborts()).toHaveLength(1);
    expect(aborts()[0]?.status).toBe(200);
    expect([storedFiles(big).length, storedFiles(small).length]).toEqual([0, 0]);
  }, 180_000);

  it("retried after the restart: one message for each file, and no pending send left", async () => {
    for (const name of [big, small]) {
      const clicked = (await driven.executeSync(
        `const card = [...document.querySelectorAll(".pending-file-card")]
           .find((c) => c.querySelector(".pending-file-name")?.textContent === arguments[0]);
         const retry = card?.querySelector(".pending-file-retry");
         if (retry == null) return false;
         retry.click();
         return true;`,
        [name],
      )) as boolean;
      expect(clicked).toBe(true);
    }
    await waitFor(() => storedFiles(big).length === 1 && storedFiles(small).length === 1, {
      timeoutMs: 90_000,
      intervalMs: 500,
      what: "both files sent",
      detail: () =>
        JSON.stringify(
          standins.control
            .readLog()
            .filter((entry) => entry.path?.startsWith("/api/v1/files") || entry.name === "sendMessage")
            .slice(-12)
            .map((entry) => [entry.name, entry.path, entry.status, entry.detail?.params ?? entry.detail]),
        ),
    });
    const [bigMessage] = storedFiles(big);
    expect(standins.store.objects.get(bigMessage?.attachments[0]?.original_url ?? "")?.bytes.length).toBe(20 * MIB);
    await waitFor(async () => (await pendingRows()).length === 0, {
      timeoutMs: 15_000,
      what: "pending_messages to be empty",
    });
    await waitInPage(
      driven,
      `return document.querySelector(".pending-file-card") === null &&
         [...arguments].every((id) => document.getElementById("msg-" + id) !== null);`,
      "both files listed as stored and no card left",
      { args: [bigMessage.id, storedFiles(small)[0].id] },
    );
    // Nothing sends them a second time later on.
    await sleep(2000);
    expect([storedFiles(big).length, storedFiles(small).length]).toEqual([1, 1]);
  }, 150_000);
});

describe("a start with the servers down", () => {
  it("paints the conversation from the cache", async () => {
    const cached = await readCache(
      cache,
      `SELECT id FROM cached_messages WHERE channel_id = '${CHANNEL}' ORDER BY created_at DESC, id DESC LIMIT 5`,
    );
    expect(cached).toHaveLength(5);
    await session().killProgram(driven);
    bobSocket.close();
    await standins.stop();
    standinsUp = false;

    await startProgram();
    await waitInPage(driven, `return document.querySelector(".app") !== null;`, "the signed-in root", {
      timeoutMs: 30_000,
    });
    await openChannel(driven, CHANNEL, "Bob");
    await waitInPage(
      driven,
      `return [...arguments].every((id) => document.getElementById("msg-" + id) !== null);`,
      "the newest cached messages listed",
      { args: cached.map((row) => String(row.id)), timeoutMs: 30_000 },
    );
    // Nothing but the cache could have painted it, and what it painted is the cache's.
    const known = new Set(
      (await readCache(cache, `SELECT id FROM cached_messages WHERE channel_id = '${CHANNEL}'`)).map((row) =>
        String(row.id),
      ),
    );
    // Sends still on their way come from pending_messages, the rest from cached_messages.
    const shown = ((await visibleMessages(driven)) ?? []).filter((row) => !row.id.startsWith("pending_"));
    expect(shown.length).toBeGreaterThanOrEqual(5);
    expect(shown.filter((row) => !known.has(row.id))).toEqual([]);
  }, 120_000);
});
