// A video picked from disk in the real program: the page converts it in the
// web engine (read from and written to disk through the shell's file
// handles), uploads the 720p file with its sound and a poster frame, and
// removes the converted file afterwards.
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

import { ALL_FORMATS, BufferSource, Input } from "mediabunny";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { runChecked } from "./harness/command.js";
import { makeVideo } from "./harness/mediaFixtures.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { closeSignedIn, openSignedIn, type SignedIn } from "./harness/signedIn.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const CHANNEL = SEED.channels.aliceBob;
let started: Partial<SignedIn> = {};

beforeAll(async () => {
  started = await openSignedIn(session(), SEED.users.alice, { id: CHANNEL, headerName: "Bob" });
}, 120_000);
afterAll(async () => {
  await closeSignedIn(session(), started);
});

/** Picks `path` in the program's photo and video chooser, typed into its location field as a user would. */
async function pickPhotoOrVideo(path: string): Promise<void> {
  const s = session();
  const driven = started.driven!;
  // The chooser has no title of its own: it is the one named window besides the program's.
  const main = new Set((await mappedWindows(s.env, "^Halvoren")).map((window) => window.id));
  await driven.executeSync(`document.querySelector(".attach-button").click();`);
  await waitInPage(
    driven,
    `const item = document.querySelector(".attach-menu .attach-photo");
     if (item === null) return false;
     item.click();
     return true;`,
    "the photo and video item of the attach menu",
  );
  const [dialog] = await waitFor(
    async () => {
      const found = (await mappedWindows(s.env, ".")).filter((window) => !main.has(window.id));
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the chooser" },
  );
  await runChecked("xdotool", ["windowfocus", "--sync", String(dialog?.id)], s.env);
  await runChecked("xdotool", ["key", "ctrl+l"], s.env);
  await runChecked("xdotool", ["type", "--delay", "20", path], s.env);
  await sleep(300);
  await runChecked("xdotool", ["key", "Return"], s.env);
}

async function tracksOf(bytes: Buffer) {
  const input = new Input({ formats: ALL_FORMATS, source: new BufferSource(new Uint8Array(bytes)) });
  const video = await input.getPrimaryVideoTrack();
  const audio = await input.getPrimaryAudioTrack();
  return {
    video: video && {
      codec: await video.getCodec(),
      width: await video.getDisplayWidth(),
      height: await video.getDisplayHeight(),
    },
    audio: audio && { codec: await audio.getCodec() },
  };
}

describe("a 1080p video with sound picked from disk", () => {
  it("goes up as 1280 x 720 with its sound and a _thumb.jpg poster, and the converted file is removed", async () => {
    const { standins, driven } = started as SignedIn;
    const folder = join(session().home.home, "Videos");
    mkdirSync(folder, { recursive: true });
    // Bright bars need their bit rate: the converted file comes out smaller than the source.
    const clip = await makeVideo(folder, "holiday.mp4", { width: 1920, height: 1080, seconds: 3, pattern: "smpte" });
    expect(await tracksOf(readFileSync(clip))).toMatchObject({
      video: { width: 1920, height: 1080 },
      audio: { codec: "aac" },
    });

    await pickPhotoOrVideo(clip);
    await waitInPage(driven, `return document.querySelector(".attach-preview") !== null;`, "the preview dialog");
    await driven.executeSync(`document.querySelector(".attach-preview-send").click();`);

    const attachment = await waitFor(
      () =>
        [...standins.world.messages.values()]
          .flatMap((message) => message.attachments ?? [])
          .find((file) => file.filename === "holiday.mp4") ?? null,
      { timeoutMs: 90_000, what: "the video's message at the server" },
    );
    expect(attachment).toMatchObject({ width: 1280, height: 720 });

    const stored = standins.store.objects.get(attachment.original_url);
    expect(stored).toBeDefined();
    expect(await tracksOf(stored!.bytes)).toEqual({
      video: { codec: "avc", width: 1280, height: 720 },
      audio: { codec: "aac" },
    });

    const out = join(session().home.cacheHome, APP_IDENTIFIER, "video_out");
    await waitFor(() => !existsSync(out) || readdirSync(out).length === 0, {
      timeoutMs: 10_000,
      what: "the converted file removed after its upload",
    });

    expect(attachment.thumbnail_url).toMatch(/holiday_thumb\.jpg$/);
    const poster = standins.store.objects.get(attachment.thumbnail_url);
    expect(poster?.bytes.subarray(0, 3)).toEqual(Buffer.from([0xff, 0xd8, 0xff]));
  });
});
