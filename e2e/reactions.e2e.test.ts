// Quick reactions in the real program (WebKitGTK) against the stand-ins:
// the sixteen artwork files are served from the embedded table as built
// from web/public/reactions; the open picker loops eight vector animations;
// picking 👍 sends toggleReaction and the new chip plays once, then rests on
// its still. With GTK's animations switched off in the private home, the
// page prefers reduced motion: stills only, and no animation is fetched.
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { connectAs } from "../standin/testing/session.ts";
import type { TestSocket } from "../standin/testing/socketClient.ts";
import { signInThroughBrowser, waitForSignedIn, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { clickInRow, openChannel } from "./harness/conversation.js";
import { useTestSession } from "./harness/vitest.js";
import { sleep } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const ARTWORK = new URL("../web/public/reactions/", import.meta.url);

let standins: Standins;
let bobSocket: TestSocket;
let driven: WebDriverSession | null = null;

// Counts the page's fetches of reaction animations from now on.
const COUNT_FETCHES = `
if (window.__reactionFetches === undefined) {
  window.__reactionFetches = [];
  const original = window.fetch;
  window.fetch = (input, init) => {
    const url = String(input instanceof Request ? input.url : input);
    if (url.includes("/reactions/")) window.__reactionFetches.push(new URL(url, location.href).pathname);
    return original(input, init);
  };
}
return true;`;

// The state of the open picker: emoji in order, animations drawn, stills loaded and shown.
const PICKER_STATE = `
const picker = document.querySelector(".reaction-picker");
if (picker === null) return null;
const stills = [...picker.querySelectorAll(".reaction-emoji-still")];
return {
  titles: [...picker.querySelectorAll(".reaction-picker-emoji")].map((button) => button.title),
  playing: picker.querySelectorAll(".reaction-emoji-anim svg").length,
  stillsShown: stills.filter((image) => getComputedStyle(image).visibility === "visible" && image.naturalWidth === 96).length,
};`;

interface PickerState {
  titles: string[];
  playing: number;
  stillsShown: number;
}

function page(): WebDriverSession {
  if (driven === null) throw new Error("the program is not running");
  return driven;
}

async function start(): Promise<void> {
  driven = await session().openProgram();
  await waitForBridge(driven);
  const signedIn = await driven.executeSync(`return document.querySelector(".login-button") === null;`);
  if (signedIn !== true) await signInThroughBrowser(driven);
  await waitForSignedIn(driven);
  await openChannel(driven, CHANNEL, "Bob");
  expect(await driven.executeSync(COUNT_FETCHES)).toBe(true);
}

async function stop(): Promise<void> {
  if (driven !== null) await session().closeProgram(driven);
  driven = null;
}

async function bobSays(content: string): Promise<string> {
  const sent = (await bobSocket.request("sendMessage", { channel_id: CHANNEL, type: "text", content })) as {
    id: string;
  };
  await waitInPage(page(), `return document.getElementById("msg-" + arguments[0]) !== null;`, "Bob's message", {
    args: [sent.id],
  });
  return sent.id;
}

async function openPicker(messageId: string): Promise<void> {
  expect(await clickInRow(page(), messageId, ".reaction-trigger")).toBe(true);
  await waitInPage(
    page(),
    `return document.querySelector("#msg-" + arguments[0] + " .reaction-picker") !== null;`,
    "the picker",
    {
      args: [messageId],
    },
  );
}

function toggleCalls(): unknown[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "toggleReaction")
    .map((entry) => entry.detail?.params);
}

const fetchedSoFar = async () => (await page().executeSync(`return window.__reactionFetches;`)) as string[];

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  installTestBrowser(s.home);
  bobSocket = await connectAs(standins, bob);
  await start();
}, 120_000);

afterAll(async () => {
  await stop();
  bobSocket?.close();
  await standins?.stop();
});

describe("with animations", () => {
  it("the sixteen files come from the embedded table, byte for byte, with their types", async () => {
    const names = readdirSync(ARTWORK).filter((name) => /^reaction_[0-9a-f_]+\.(json|png)$/.test(name));
    expect(names).toHaveLength(16);
    const served = (await page().executeAsync(
      `const [names, done] = arguments;
       Promise.all(names.map(async (name) => {
         const response = await fetch("/reactions/" + name);
         const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
         const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
         return [name, response.status, response.headers.get("content-type"), hex];
       })).then(done, (error) => done(String(error)));`,
      [names],
    )) as [string, number, string, string][];
    const expected = names.map((name) => [
      name,
      200,
      name.endsWith(".json") ? "application/json" : "image/png",
      createHash("sha256")
        .update(readFileSync(new URL(name, ARTWORK)))
        .digest("hex"),
    ]);
    expect(served).toEqual(expected);
    // Those were the test's own fetches; the page's count starts from here.
    await page().executeSync(`window.__reactionFetches.length = 0; return true;`);
  });

  it("the open picker loops eight vector animations, each fetched once", async () => {
    const id = await bobSays("react to this");
    await openPicker(id);
    const drawn = await waitInPage<PickerState>(
      page(),
      `const state = (() => { ${PICKER_STATE} })();
       return state !== null && state.playing === 8 && state.stillsShown === 0 ? state : null;`,
      "eight animations drawn over hidden stills",
    );
    expect(drawn.titles).toEqual(["❤️", "👍", "😍", "🥹", "🔥", "👏", "😂", "🫶"]);
    // Looping: still drawn after the longest of them (120 frames at 60 fps) would have ended once.
    await sleep(2500);
    expect(((await page().executeSync(PICKER_STATE)) as PickerState).playing).toBe(8);
    // Closed and opened again: the files are not fetched a second time.
    expect(await clickInRow(page(), id, ".reaction-trigger")).toBe(true);
    await openPicker(id);
    await waitInPage(page(), `return (() => { ${PICKER_STATE} })()?.playing === 8;`, "the picker drawn again");
    const animations = readdirSync(ARTWORK).filter((name) => /^reaction_.*\.json$/.test(name));
    const fetched = (await fetchedSoFar()).filter((path) => path.endsWith(".json")).sort();
    expect(fetched).toEqual(animations.map((name) => `/reactions/${name}`).sort());
    expect(await clickInRow(page(), id, ".reaction-trigger")).toBe(true);
  });

  it("picking 👍 sends toggleReaction; the chip plays once, then rests on its still", async () => {
    const id = await bobSays("thumbs for this");
    const before = toggleCalls().length;
    await openPicker(id);
    expect(await clickInRow(page(), id, '.reaction-picker-emoji[title="👍"]')).toBe(true);
    await waitInPage(page(), `return document.querySelector(".reaction-picker") === null;`, "the picker to close");
    await waitInPage(
      page(),
      `return document.querySelector("#msg-" + arguments[0] + " .reaction-chip.mine .reaction-emoji-anim svg") !== null;`,
      "the new chip playing",
      { args: [id] },
    );
    expect(toggleCalls().slice(before)).toEqual([{ message_id: id, emoji: "👍" }]);
    const rested = await waitInPage<{ alt: string; visibility: string }>(
      page(),
      `const chip = document.querySelector("#msg-" + arguments[0] + " .reaction-chip.mine");
       if (chip === null || chip.querySelector(".reaction-emoji-anim") !== null) return null;
       const still = chip.querySelector("img");
       return { alt: still.alt, visibility: getComputedStyle(still).visibility };`,
      "the chip back on its still",
      { args: [id] },
    );
    expect(rested).toEqual({ alt: "👍", visibility: "visible" });
  });
});

describe("with GTK animations off", () => {
  beforeAll(async () => {
    await stop();
    const dir = join(session().home.configHome, "gtk-3.0");
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
    await start();
  }, 120_000);

  it("the page prefers reduced motion: the picker and a fresh pick show stills only, and nothing is fetched", async () => {
    expect(await page().executeSync(`return matchMedia("(prefers-reduced-motion: reduce)").matches;`)).toBe(true);
    const id = await bobSays("no motion please");
    await openPicker(id);
    const state = await waitInPage<PickerState>(
      page(),
      `const state = (() => { ${PICKER_STATE} })();
       return state !== null && state.stillsShown === 8 ? state : null;`,
      "eight stills",
    );
    expect(state.playing).toBe(0);
    expect(await clickInRow(page(), id, '.reaction-picker-emoji[title="🔥"]')).toBe(true);
    await waitInPage(
      page(),
      `return document.querySelector("#msg-" + arguments[0] + " .reaction-chip.mine") !== null;`,
      "my 🔥 chip",
      { args: [id] },
    );
    expect(await page().executeSync(`return document.querySelectorAll(".reaction-emoji-anim").length;`)).toBe(0);
    expect((await fetchedSoFar()).filter((path) => path.endsWith(".json"))).toEqual([]);
  });
});
