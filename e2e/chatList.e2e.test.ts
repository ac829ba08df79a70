// The chats tab of the real program against the stand-ins, driven with the
// X pointer: a right click on a row opens the row's menu (not the
// engine's) at the pointer, also at font scale 1.3 (WebKitGTK's zoom is
// measured here, not assumed from another engine); pinning from it stores
// the pin on the server, and the list the page reloads on
// "halvoren:channelsChanged" brings the conversation to the top with its
// pin; unpinning puts it back.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitForChannels, waitInPage } from "./harness/appShell.js";
import { runChecked } from "./harness/command.js";
import { placeMainWindowInCorner } from "./harness/mainWindow.js";
import { pointerAt as pointerAtIn, setPageZoom } from "./harness/pointer.js";
import { startSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice } = SEED.users;
/** Alice's notes to self: nothing written there, so below the chat with Bob. */
const NOTES = SEED.channels.aliceSelf;

let standins: Standins;
let driven: WebDriverSession;

// Records where the page saw the pointer and over which row or menu.
const RECORD_POINTER = `
window.__pointer = null;
document.addEventListener("mousemove", (event) => {
  const target = event.target instanceof Element ? event.target : null;
  window.__pointer = {
    inMenu: target?.closest(".channel-context-menu") != null,
    row: target?.closest(".channel-list .channel-item")?.getAttribute("data-channel-id") ?? null,
  };
}, true);
return true;`;

interface Pointer {
  inMenu: boolean;
  row: string | null;
}

async function xdotool(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

function pointerAt(x: number, y: number): Promise<Pointer> {
  return pointerAtIn<Pointer>(driven, session().env, x, y);
}

beforeAll(async () => {
  const s = session();
  ({ standins, driven } = await startSignedIn(s, alice, { beforeSignIn: () => placeMainWindowInCorner(s.env) }));
  expect(await driven.executeSync(RECORD_POINTER)).toBe(true);
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

/** A point inside the row, in window pixels (WebKitGTK reports boxes unzoomed), confirmed by the real pointer. */
async function rowPoint(channelId: string, zoom: number): Promise<{ x: number; y: number }> {
  const box = await waitInPage<{ left: number; top: number; height: number }>(
    driven,
    `const row = document.querySelector('.channel-list [data-channel-id="' + arguments[0] + '"]');
     if (row === null) return null;
     const r = row.getBoundingClientRect();
     return { left: r.left, top: r.top, height: r.height };`,
    "the row",
    { args: [channelId] },
  );
  const point = { x: Math.round((box.left + 60) * zoom), y: Math.round((box.top + box.height / 2) * zoom) };
  expect((await pointerAt(point.x, point.y)).row).toBe(channelId);
  return point;
}

async function openRowMenu(channelId: string, zoom = 1): Promise<{ x: number; y: number }> {
  const point = await rowPoint(channelId, zoom);
  await xdotool("click", "3");
  await waitInPage(driven, `return document.querySelector(".channel-context-menu") !== null;`, "the row menu");
  return point;
}

/** Clicks a menu entry with the X pointer, at its centre in window pixels. */
async function chooseEntry(entry: string, zoom = 1): Promise<void> {
  const box = (await driven.executeSync(
    `const r = document.querySelector('.channel-context-menu [data-entry="' + arguments[0] + '"]').getBoundingClientRect();
     return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    [entry],
  )) as { x: number; y: number };
  await xdotool("mousemove", "--sync", String(Math.round(box.x * zoom)), String(Math.round(box.y * zoom)));
  await xdotool("click", "1");
  await waitInPage(driven, `return document.querySelector(".channel-context-menu") === null;`, "the menu to close");
}

function pinRequests(): unknown[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "updateMemberSettings")
    .map((entry) => (entry.detail?.params as { settings?: unknown } | undefined)?.settings);
}

function pinnedClass(channelId: string): Promise<unknown> {
  return driven.executeSync(
    `return document.querySelector('.channel-list [data-channel-id="' + arguments[0] + '"]')?.classList.contains("pinned") ?? null;`,
    [channelId],
  );
}

describe("the chat row's menu", () => {
  it("pinning moves the conversation to the top with its pin, and unpinning puts it back", async () => {
    const before = await waitForChannels(
      driven,
      (rows) => rows.some((row) => row.id === NOTES) && rows[0]?.id !== NOTES,
      "the notes to self below the top",
    );
    expect(before[0]?.id).toBe(SEED.channels.aliceBob);
    standins.control.clearLog();

    await openRowMenu(NOTES);
    await chooseEntry("pin");
    const pinned = await waitForChannels(driven, (rows) => rows[0]?.id === NOTES, "the pinned notes at the top");
    expect(pinned.map((row) => row.name).slice(0, 2)).toEqual(["Me", "Bob"]);
    expect(await pinnedClass(NOTES)).toBe(true);
    expect(pinRequests()).toEqual([{ pinned_at: expect.stringMatching(/^\d{4}-\d{2}-\d{2}T/) as unknown }]);

    await openRowMenu(NOTES);
    await chooseEntry("pin");
    await waitForChannels(driven, (rows) => rows[0]?.id === SEED.channels.aliceBob, "the chat with Bob back on top");
    expect(await pinnedClass(NOTES)).toBe(false);
    expect(pinRequests().at(-1)).toEqual({ pinned_at: null });
  });

  it("opens at the pointer at font scale 1.3", async () => {
    const zoom = 1.3;
    await setPageZoom(driven, zoom);
    try {
      const point = await openRowMenu(SEED.channels.aliceBob, zoom);
      // The menu's top left corner is where the pointer clicked: just inside it, and just outside above and left.
      expect([
        (await pointerAt(point.x + 4, point.y + 4)).inMenu,
        (await pointerAt(point.x - 4, point.y + 4)).inMenu,
        (await pointerAt(point.x + 4, point.y - 4)).inMenu,
      ]).toEqual([true, false, false]);
    } finally {
      await driven.executeSync(`document.body.click(); return true;`);
      await setPageZoom(driven, 1);
    }
  });
});
