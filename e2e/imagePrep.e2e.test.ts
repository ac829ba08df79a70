// Photos picked from disk in the real program reach storage prepared: a HEIC
// photo (which the web engine cannot decode) as a JPEG of its size made by
// the shell, the same photo sent as a file with its position cleared inside
// the HEIC, and a JPEG without its position. Photos are chosen in the
// program's own open dialog (no desktop portal here), typed in as a user
// would; the composer's file input gets its file from WebDriver.
import { readFileSync } from "node:fs";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { runChecked, runCommand } from "./harness/command.js";
import { jpegGpsEntryCount, gpsEntryCountInTiff, makeHeic, makeJpeg } from "./harness/mediaFixtures.js";
import { closeSignedIn, openSignedIn } from "./harness/signedIn.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await openSignedIn(session(), alice, { id: CHANNEL, headerName: "Bob" }));
});
afterAll(async () => {
  await closeSignedIn(session(), { standins, driven });
});

// The photo picker opens an untitled dialog: it is the window that appears.
async function visibleWindows(): Promise<number[]> {
  const found = await runCommand(
    "xdotool",
    ["search", "--onlyvisible", "--maxdepth", "1", "--name", ""],
    session().env,
  );
  return found.stdout.split("\n").filter(Boolean).map(Number);
}

/** Picks a photo through the attach menu: types `path` into the program's open dialog and confirms. */
async function pickPhoto(path: string): Promise<void> {
  const env = session().env;
  const before = new Set(await visibleWindows());
  await waitInPage(
    driven,
    `document.querySelector(".attach-button:not(.active)")?.click();
     const item = document.querySelector(".attach-photo");
     if (item === null) return false;
     item.click();
     return true;`,
    "the attach menu's photo entry",
  );
  const dialog = await waitFor(async () => (await visibleWindows()).find((id) => !before.has(id)) ?? null, {
    timeoutMs: 15_000,
    what: "the file chooser",
  });
  await runChecked("xdotool", ["windowfocus", "--sync", String(dialog)], env);
  await runChecked("xdotool", ["key", "ctrl+l"], env);
  await runChecked("xdotool", ["type", "--delay", "20", path], env);
  await sleep(300);
  await runChecked("xdotool", ["key", "Return"], env);
}

/**
 * Chooses `path` in the composer's file input. Under automation the engine
 * answers a file input's chooser itself, with the files WebDriver sent to it.
 */
async function chooseForFileInput(path: string): Promise<void> {
  const found = (await driven.client.request("POST", `/session/${driven.id}/element`, {
    using: "css selector",
    value: "input.chat-file-input",
  })) as Record<string, string>;
  const element = Object.values(found)[0];
  if (element === undefined) throw new Error("no file input in the composer");
  await driven.client.request("POST", `/session/${driven.id}/element/${element}/value`, { text: path });
}

/** Confirms the preview dialog and answers the stored attachment of the message that arrives. */
async function sendPreviewed(name: string): Promise<{ attachment: Record<string, unknown>; bytes: Buffer }> {
  await waitInPage(
    driven,
    `const names = [...document.querySelectorAll(".attach-preview-name")].map((e) => e.textContent);
     if (!names.includes(arguments[0])) return false;
     document.querySelector(".attach-preview-send").click();
     return true;`,
    `the preview of ${name}`,
    { args: [name], timeoutMs: 20_000 },
  );
  const answer = await waitFor(
    () => {
      const call = standins.control.rpcAs(alice, "getMessages", { channel_id: CHANNEL, limit: 50 });
      if (!("result" in call)) return null;
      const messages = call.result.messages as { attachments?: Record<string, unknown>[] }[];
      const attachments = messages.flatMap((message) => message.attachments ?? []);
      return attachments.find((item) => String(item.filename).startsWith(name.replace(/\.[^.]+$/, ""))) ?? null;
    },
    { timeoutMs: 60_000, what: `the message with ${name}` },
  );
  const stored = standins.store.objects.get(String(answer.original_url));
  if (stored === undefined) throw new Error(`nothing stored at ${String(answer.original_url)}`);
  return { attachment: answer, bytes: Buffer.from(stored.bytes) };
}

function jpegSize(jpeg: Buffer): { width: number; height: number } | null {
  let offset = 2;
  while (offset + 9 < jpeg.length && jpeg[offset] === 0xff) {
    const marker = jpeg[offset + 1] ?? 0;
    if (marker >= 0xc0 && marker <= 0xc3)
      return { height: jpeg.readUInt16BE(offset + 5), width: jpeg.readUInt16BE(offset + 7) };
    offset += 2 + jpeg.readUInt16BE(offset + 2);
  }
  return null;
}

/** The GPS entry count of a HEIC made by the fixtures (its Exif item's big-endian TIFF header is found by its bytes). */
function heicGpsEntryCount(heic: Buffer): number | null {
  const at = heic.indexOf(Buffer.from([0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8]));
  return at < 0 ? null : gpsEntryCountInTiff(heic, at, heic.length);
}

/** The Orientation value of the first big-endian Exif block's IFD0, or null. */
function exifOrientation(jpeg: Buffer): number | null {
  const at = jpeg.indexOf(Buffer.from("Exif\0\0MM", "latin1"));
  if (at < 0) return null;
  const tiff = at + 6;
  const ifd0 = tiff + jpeg.readUInt32BE(tiff + 4);
  for (let index = 0; index < jpeg.readUInt16BE(ifd0); index += 1) {
    const entry = ifd0 + 2 + index * 12;
    if (jpeg.readUInt16BE(entry) === 0x0112) return jpeg.readUInt16BE(entry + 8);
  }
  return null;
}

describe("photos picked from disk", () => {
  it("sends a HEIC photo as a JPEG of its size, its Exif carried without the photo's position", async () => {
    const dir = session().home.home;
    const heic = await makeHeic(dir, "harbour.heic", { width: 1200, height: 900, gps: true });
    expect(heicGpsEntryCount(readFileSync(heic))).toBe(5);

    await pickPhoto(heic);
    const { attachment, bytes } = await sendPreviewed("harbour.heic");

    expect(attachment.filename).toBe("harbour.jpg");
    expect(bytes.subarray(0, 2)).toEqual(Buffer.from([0xff, 0xd8]));
    expect(jpegSize(bytes)).toEqual({ width: 1200, height: 900 });
    expect(attachment).toMatchObject({ width: 1200, height: 900 });
    expect(jpegGpsEntryCount(bytes)).toBe(0);
    expect(exifOrientation(bytes)).toBe(1);
  });

  it("sends the same HEIC as a file with its GPS entry count at 0 and its size unchanged", async () => {
    const dir = session().home.home;
    const heic = await makeHeic(dir, "quay.heic", { width: 640, height: 480, gps: true });
    const original = readFileSync(heic);
    expect(heicGpsEntryCount(original)).toBe(5);

    await chooseForFileInput(heic);
    const { attachment, bytes } = await sendPreviewed("quay.heic");

    expect(attachment.filename).toBe("quay.heic");
    expect(bytes.length).toBe(original.length);
    expect(heicGpsEntryCount(bytes)).toBe(0);
  });

  it("sends a JPEG with GPS without its position", async () => {
    const dir = session().home.home;
    const jpeg = await makeJpeg(dir, "pier.jpg", { width: 800, height: 600, gps: true, orientation: 1 });
    expect(jpegGpsEntryCount(readFileSync(jpeg))).toBe(5);

    await pickPhoto(jpeg);
    const { attachment, bytes } = await sendPreviewed("pier.jpg");

    expect(attachment.filename).toBe("pier.jpg");
    expect(jpegGpsEntryCount(bytes)).toBe(0);
    expect(jpegSize(bytes)).toEqual({ width: 800, height: 600 });
  });

  it("sends a large camera photo stored sideways upright at 2560 px, its Exif carried without GPS and with orientation 1", async () => {
    const dir = session().home.home;
    const jpeg = await makeJpeg(dir, "tower.jpg", { width: 4032, height: 3024, gps: true, orientation: 6 });

    await pickPhoto(jpeg);
    const { attachment, bytes } = await sendPreviewed("tower.jpg");

    expect(jpegSize(bytes)).toEqual({ width: 1920, height: 2560 });
    expect(attachment).toMatchObject({ filename: "tower.jpg", width: 1920, height: 2560 });
    expect(jpegGpsEntryCount(bytes)).toBe(0);
    expect(exifOrientation(bytes)).toBe(1);
  });
});
