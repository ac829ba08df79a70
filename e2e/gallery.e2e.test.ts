// The gallery in the real program against the stand-ins. Bob sent Alice a
// photo and a 30 s video; a click on the photo opens the gallery window,
// which is driven with the X pointer and keyboard (the driver reaches the
// main window's page only): its context menu copies the photo to the X
// clipboard as PNG, a second click in the chat replaces the window, and
// Escape closes it and takes the hand-off with it. The seek of a playing
// video is read from the page, so that case loads the gallery page in the
// driven view itself. The cases build on each other in file order.
import { readFileSync } from "node:fs";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { invokeOk } from "./harness/bridge.js";
import { clipboardImage } from "./harness/clipboard.js";
import { runChecked } from "./harness/command.js";
import { clickInRow, openChannel } from "./harness/conversation.js";
import { makeJpeg, makeVideo } from "./harness/mediaFixtures.js";
import { closeSignedIn, startSignedIn, type SignedIn } from "./harness/signedIn.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows, type XWindow } from "./harness/x11.js";

// No sound card here: the engine's audio goes to OpenAL's null output.
const session = useTestSession({ env: { ALSOFT_DRIVERS: "null" } });
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const TITLE = "^Halvoren - Media$";
const PHOTO = { width: 640, height: 480 };
const VIDEO_SECONDS = 30;

let started: Partial<SignedIn> = {};
let photoMessageId: string;
let firstHandOff: HandOff | null = null;

interface HandOff {
  items: { attachment: { id: string; type: string; filename: string } }[];
  index: number;
}

beforeAll(async () => {
  const s = session();
  started = await startSignedIn(s, alice);
  const { standins, driven } = started as SignedIn;
  const photo = readFileSync(await makeJpeg(s.home.work, "harbour.jpg", PHOTO));
  const clip = readFileSync(
    await makeVideo(s.home.work, "walk.mp4", { width: 320, height: 240, seconds: VIDEO_SECONDS, audio: false }),
  );
  const photoMessage = standins.control.storeMessageWithFiles({
    channelId: CHANNEL,
    senderId: bob,
    type: "image",
    files: [{ name: "harbour.jpg", contentType: "image/jpeg", bytes: photo, ...PHOTO }],
  });
  if (photoMessage.id === undefined) throw new Error("the photo message has no id");
  photoMessageId = photoMessage.id;
  standins.control.storeMessageWithFiles({
    channelId: CHANNEL,
    senderId: bob,
    type: "video",
    files: [
      { name: "walk.mp4", contentType: "video/mp4", bytes: clip, width: 320, height: 240, duration: VIDEO_SECONDS },
    ],
  });
  await openChannel(driven, CHANNEL, "Bob");
}, 180_000);

afterAll(async () => {
  await closeSignedIn(session(), started);
});

const driven = () => (started as SignedIn).driven;
const storedHandOff = async () =>
  JSON.parse(String(await driven().executeSync(`return localStorage.getItem("gallery_data");`))) as HandOff | null;
const windowLabels = async () => (await invokeOk(driven(), "plugin:window|get_all_windows")) as string[];

async function openFromPhoto(): Promise<void> {
  await waitInPage(
    driven(),
    `return document.querySelector("#msg-" + arguments[0] + " .attachment-image-link") !== null;`,
    "the photo in the chat",
    { args: [photoMessageId] },
  );
  expect(await clickInRow(driven(), photoMessageId, ".attachment-image-link")).toBe(true);
}

/** The one gallery window on screen, once it is there (and is not `not`). */
async function galleryWindow(not?: number): Promise<XWindow> {
  const [window] = await waitFor(
    async () => {
      const found = await mappedWindows(session().env, TITLE);
      return found.length === 1 && found[0]?.id !== not ? found : null;
    },
    { timeoutMs: 20_000, what: "one gallery window" },
  );
  if (window === undefined) throw new Error("no gallery window");
  return window;
}

async function xdotool(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

describe("the gallery window", () => {
  let window: XWindow;

  it('opens from a photo as a window titled "Halvoren - Media" with the channel\'s media handed over', async () => {
    await openFromPhoto();
    window = await galleryWindow();
    const labels = await windowLabels();
    expect(labels).toHaveLength(2);
    expect(labels[1]).toMatch(/^gallery-\d+$/);
    const handOff = await storedHandOff();
    firstHandOff = handOff;
    expect(handOff?.items.map((item) => item.attachment.filename)).toEqual(["walk.mp4", "harbour.jpg"]);
    expect(handOff?.index).toBe(1);
  });

  it('"Copy image" in the photo\'s menu leaves the photo on the X clipboard as image/png', async () => {
    const id = String(window.id);
    const x = Math.round(window.width / 2);
    const y = Math.round(window.height / 2);
    // The photo must have loaded before its actions are on; a window just
    // mapped may also miss its first click (there is no window manager).
    const copied = await waitFor(
      async () => {
        await xdotool("windowfocus", "--sync", id);
        await xdotool("mousemove", "--window", id, String(x), String(y));
        await sleep(200);
        await xdotool("click", "3");
        await sleep(300);
        // "Copy image" is the menu's first entry, just below and right of the pointer.
        await xdotool("mousemove", "--window", id, String(x + 40), String(y + 18));
        await sleep(200);
        await xdotool("click", "1");
        const offered = await waitFor(
          async () => {
            const image = await clipboardImage(session().env);
            return image.png === null ? null : image;
          },
          { timeoutMs: 3_000, what: "a PNG on the clipboard" },
        ).catch(() => null);
        return offered;
      },
      { timeoutMs: 30_000, what: "the photo copied" },
    );
    expect(copied.targets).toContain("image/png");
    expect(copied.png).toEqual(PHOTO);
  });

  it("a second opening closes the first window and leaves one", async () => {
    const first = window.id;
    await openFromPhoto();
    window = await galleryWindow(first);
    // The first window's end must not take the new window's hand-off with it.
    await sleep(1000);
    expect(await windowLabels()).toHaveLength(2);
    expect(await storedHandOff()).not.toBeNull();
  });

  it('Escape closes the window and "gallery_data" goes with it', async () => {
    await waitFor(
      async () => {
        await xdotool("windowfocus", "--sync", String(window.id));
        await xdotool("key", "Escape");
        const labels = await waitFor(async () => ((await windowLabels()).length === 1 ? true : null), {
          timeoutMs: 3_000,
          what: "the window gone",
        }).catch(() => null);
        return labels;
      },
      { timeoutMs: 20_000, what: "the gallery closed by Escape" },
    );
    expect(await windowLabels()).toEqual(["main"]);
    await waitFor(async () => ((await storedHandOff()) === null ? true : null), {
      timeoutMs: 5_000,
      what: "gallery_data removed",
    });
    expect(await mappedWindows(session().env, TITLE)).toEqual([]);
  });
});

/**
 * Arrow Right through the driver's own keyboard: the engine keeps real
 * input away from a view under automation.
 */
async function pressArrowRight(): Promise<void> {
  const key = "\uE014";
  await driven().client.request("POST", `/session/${driven().id}/actions`, {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: key },
          { type: "keyUp", value: key },
        ],
      },
    ],
  });
}

describe("the gallery page", () => {
  it("Arrow Right moves a playing storage video 10 s ahead", async () => {
    // The hand-off as the opener wrote it, starting at the video.
    const handOff = firstHandOff;
    const video = handOff?.items.findIndex((item) => item.attachment.type === "video") ?? -1;
    expect(video).toBeGreaterThanOrEqual(0);

    // This view becomes the gallery page, so the driver can read the video.
    await driven().executeSync(
      `localStorage.setItem("gallery_data", arguments[0]);
       location.hash = "#gallery";
       setTimeout(() => location.reload(), 0);
       return true;`,
      [JSON.stringify({ ...handOff, index: video })],
    );
    await waitInPage(driven(), `return document.querySelector(".media-gallery-video") !== null;`, "the video slide");
    const play = (await driven().executeAsync(
      `const done = arguments[0];
       document.querySelector(".media-gallery-video").play().then(() => done("playing"), (e) => done(String(e)));`,
    )) as string;
    expect(play).toBe("playing");
    await waitInPage(
      driven(),
      `return document.querySelector(".media-gallery-video").currentTime > 1;`,
      "the video playing",
    );

    const readTime = () =>
      driven().executeSync(`return document.querySelector(".media-gallery-video").currentTime;`) as Promise<number>;
    const before = await readTime();
    const pressedAt = Date.now();
    await pressArrowRight();
    const after = await waitFor(
      async () => {
        const now = await readTime();
        return now >= before + 10 ? now : null;
      },
      { timeoutMs: 5_000, what: "the video 10 s further" },
    );
    // Ahead by the seek plus at most the playing time since the first reading.
    const played = (Date.now() - pressedAt) / 1000 + 1;
    expect(after - before).toBeLessThanOrEqual(10 + played);
    expect(await driven().executeSync(`return document.querySelector(".media-gallery-video").paused;`)).toBe(false);
    expect(await driven().executeSync(`return document.querySelector(".media-gallery-counter").textContent;`)).toBe(
      `${video + 1} / 2`,
    );
  });
});
