// The media browser of a group's channel panel in the real program against
// the stand-ins: two photos, a PDF, an MP3 and 31 links stored in the group
// show under their tabs, "Load more" asks the server from offset 30, a file
// row opens the file's information, a music row plays its track and a
// photo opens the gallery window at that photo.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { invokeOk } from "./harness/bridge.js";
import { openChannel } from "./harness/conversation.js";
import { makeAudio, makeJpeg, makePdf } from "./harness/mediaFixtures.js";
import { clickWhenReady, closeSignedIn, startSignedIn } from "./harness/signedIn.js";
import { waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

// The session has no sound card: OpenAL's null output gives the engine's
// audio sink somewhere to play to, on a real clock.
const session = useTestSession({ env: { ALSOFT_DRIVERS: "null" } });
const { alice, bob } = SEED.users;
const GROUP = "Group 1";
const LINKS = 31;

let standins: Standins;
let driven: WebDriverSession;
let fixtures: string;

beforeAll(async () => {
  fixtures = mkdtempSync(join(tmpdir(), "halvoren-media-browser-"));
  const [photo, boat, track] = await Promise.all([
    makeJpeg(fixtures, "harbour.jpg", { width: 320, height: 240 }),
    makeJpeg(fixtures, "boat.jpg", { width: 240, height: 320 }),
    makeAudio(fixtures, "tide.mp3", 4),
  ]);
  const pdf = makePdf(fixtures, "minutes.pdf");

  ({ standins, driven } = await startSignedIn(session(), alice, { world: { extraChannels: 1 } }));
  const group = [...standins.world.channels.values()].find((channel) => channel.name === GROUP);
  if (group === undefined) throw new Error(`no ${GROUP} in the stand-ins' world`);
  const store = (type: string, name: string, contentType: string, path: string, extra = {}) =>
    standins.control.storeMessageWithFiles({
      channelId: group.id,
      senderId: bob,
      type,
      files: [{ name, contentType, bytes: readFileSync(path), ...extra }],
    });
  store("image", "boat.jpg", "image/jpeg", boat, { width: 240, height: 320 });
  store("image", "harbour.jpg", "image/jpeg", photo, { width: 320, height: 240 });
  store("file", "minutes.pdf", "application/pdf", pdf);
  store("audio", "tide.mp3", "audio/mpeg", track, { duration: 4 });
  for (let n = 0; n < LINKS; n++) standins.control.sendMessage(group.id, bob, `https://site.test/page/${n}`);

  await openChannel(driven, group.id, GROUP);
  await clickWhenReady(driven, ".chat-header-identity.clickable", "the group's header");
  await waitInPage(
    driven,
    `return document.querySelector(".channel-info-panel .media-browser") !== null;`,
    "the media browser",
  );
}, 180_000);

afterAll(async () => {
  await closeSignedIn(session(), { standins, driven });
  if (fixtures) rmSync(fixtures, { recursive: true, force: true });
});

/** Chooses the tab and waits until its list is loaded (not loading). */
async function showTab(label: string): Promise<void> {
  await waitInPage(
    driven,
    `const tab = [...document.querySelectorAll(".media-browser-tab")].find((node) => node.textContent === arguments[0]);
     if (tab === undefined) return false;
     if (!tab.classList.contains("active")) tab.click();
     return tab.classList.contains("active") && !document.querySelector(".media-browser-body").textContent.includes("Loading");`,
    `the ${label} tab loaded`,
    { args: [label] },
  );
}

function mediaOffsets(mediaType: string): unknown[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "getChannelMedia")
    .map((entry) => entry.detail?.params as { media_type?: string; offset?: number; limit?: number } | undefined)
    .filter((params) => params?.media_type === mediaType)
    .map((params) => [params?.offset, params?.limit]);
}

describe("the media browser in a group's channel panel", () => {
  it("lists the stored photo, file, track and links under their tabs", async () => {
    await showTab("Photos & Videos");
    const cells = await driven.executeSync(`return document.querySelectorAll(".media-browser-cell").length;`);
    await showTab("File");
    const files = await driven.executeSync(
      `return [...document.querySelectorAll(".media-browser-file")].map((row) =>
         [row.querySelector(".media-browser-row-name").textContent, row.querySelector(".media-browser-row-meta").textContent]);`,
    );
    await showTab("Music");
    const tracks = await driven.executeSync(
      `return [...document.querySelectorAll(".music-row .media-browser-row-name")].map((name) => name.textContent);`,
    );
    await showTab("Links");
    const links = await driven.executeSync(
      `return [...document.querySelectorAll("a.media-browser-link")].map((link) => link.getAttribute("href"));`,
    );
    expect({ cells, files, tracks }).toEqual({
      cells: 2,
      files: [["minutes.pdf", expect.stringMatching(/^\d+ (B|KB) · Bob$/)]],
      tracks: ["tide.mp3"],
    });
    expect(links).toEqual(Array.from({ length: 30 }, (_, n) => `https://site.test/page/${LINKS - 1 - n}`));
  });

  it('asks the next links from offset 30 with "Load more"', async () => {
    await showTab("Links");
    await clickWhenReady(driven, ".media-browser-more", "Load more");
    const shown = await waitInPage<number>(
      driven,
      `const rows = document.querySelectorAll("a.media-browser-link").length;
       return rows > 30 && document.querySelector(".media-browser-more") === null ? rows : null;`,
      "the second page of links",
    );
    expect(shown).toBe(LINKS);
    expect(mediaOffsets("link")).toEqual([
      [0, 30],
      [30, 30],
    ]);
  });

  it("opens the file's information from its row", async () => {
    await showTab("File");
    await clickWhenReady(driven, ".media-browser-file", "the PDF's row");
    const dialog = await waitInPage<string>(
      driven,
      `return document.querySelector(".file-info-modal")?.textContent ?? null;`,
      "the file information dialog",
    );
    expect(dialog).toContain("minutes.pdf");
    await driven.executeSync(
      `document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`,
    );
    await waitInPage(driven, `return document.querySelector(".file-info-modal") === null;`, "the dialog closed");
  });

  it("plays a track from its row", async () => {
    await showTab("Music");
    await clickWhenReady(driven, ".music-row", "the track's row");
    const playing = await waitInPage<string[]>(
      driven,
      `const row = document.querySelector(".music-row.active");
       const time = row?.querySelector(".music-row-time")?.textContent ?? "";
       return time.startsWith("0:01") ? [row.querySelector(".music-row-play").getAttribute("aria-label"), time] : null;`,
      "a second of the track played",
    );
    expect(playing).toEqual(["Pause", "0:01 / 0:04"]);
  });

  it('opens the gallery window "Halvoren - Media" at the clicked photo', async () => {
    await showTab("Photos & Videos");
    await clickWhenReady(driven, ".media-browser-cell:nth-child(2)", "the older photo's cell");
    const windows = await waitFor(
      async () => {
        const found = await mappedWindows(session().env, "^Halvoren - Media$");
        return found.length === 1 ? found : null;
      },
      { timeoutMs: 20_000, what: "the gallery window" },
    );
    expect(windows).toHaveLength(1);
    expect(((await invokeOk(driven, "plugin:window|get_all_windows")) as string[])[1]).toMatch(/^gallery-\d+$/);
    const handOff = JSON.parse(String(await driven.executeSync(`return localStorage.getItem("gallery_data");`))) as {
      items: { attachment: { filename: string } }[];
      index: number;
    };
    expect([handOff.items.map((item) => item.attachment.filename), handOff.index]).toEqual([
      ["harbour.jpg", "boat.jpg"],
      1,
    ]);
  });
});
