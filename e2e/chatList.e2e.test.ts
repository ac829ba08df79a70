// The chats tab of the real program against the stand-ins: pinning a
// conversation from its row's right-click menu stores the pin on the
// server, and the list the page reloads on "halvoren:channelsChanged"
// brings the conversation to the top with its pin; unpinning puts it back.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { signInThroughBrowser, waitForChannels, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice } = SEED.users;
/** Alice's notes to self: nothing written there, so below the chat with Bob. */
const NOTES = SEED.channels.aliceSelf;

let standins: Standins;
let standinsUp = false;
let driven: WebDriverSession;

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  standinsUp = true;
  installTestBrowser(session().home);
  driven = await session().openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
}, 120_000);

afterAll(async () => {
  if (standinsUp) await standins.stop();
});

/** Right-clicks the row as the pointer would (the page's own menu must not open) and chooses the entry. */
async function chooseFromRowMenu(channelId: string, entry: string): Promise<void> {
  const suppressed = await waitInPage<string>(
    driven,
    `const row = document.querySelector('.channel-list [data-channel-id="' + arguments[0] + '"]');
     if (row === null) return null;
     const box = row.getBoundingClientRect();
     const event = new MouseEvent("contextmenu", {
       bubbles: true, cancelable: true, button: 2, clientX: box.left + 20, clientY: box.top + 20,
     });
     row.dispatchEvent(event);
     return event.defaultPrevented ? "suppressed" : "browser menu";`,
    "the row to right-click",
    { args: [channelId] },
  );
  expect(suppressed).toBe("suppressed");
  await waitInPage(
    driven,
    `const item = document.querySelector('.channel-context-menu [data-entry="' + arguments[0] + '"]');
     if (item === null) return false;
     item.click();
     return true;`,
    `the menu entry "${entry}"`,
    { args: [entry] },
  );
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

describe("pinning from the chat row's menu", () => {
  it("moves the conversation to the top with its pin, and unpinning puts it back", async () => {
    const before = await waitForChannels(
      driven,
      (rows) => rows.some((row) => row.id === NOTES) && rows[0]?.id !== NOTES,
      "the notes to self below the top",
    );
    expect(before[0]?.id).toBe(SEED.channels.aliceBob);
    standins.control.clearLog();

    await chooseFromRowMenu(NOTES, "pin");
    const pinned = await waitForChannels(driven, (rows) => rows[0]?.id === NOTES, "the pinned notes at the top");
    expect(pinned.map((row) => row.name).slice(0, 2)).toEqual(["Me", "Bob"]);
    expect(await pinnedClass(NOTES)).toBe(true);
    expect(pinRequests()).toEqual([{ pinned_at: expect.stringMatching(/^\d{4}-\d{2}-\d{2}T/) as unknown }]);

    await chooseFromRowMenu(NOTES, "pin");
    await waitForChannels(driven, (rows) => rows[0]?.id === SEED.channels.aliceBob, "the chat with Bob back on top");
    expect(await pinnedClass(NOTES)).toBe(false);
    expect(pinRequests().at(-1)).toEqual({ pinned_at: null });
  });
});
