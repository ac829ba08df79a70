// The message menu of the real program against the stand-ins, driven with
// the X pointer as a user would: Copy puts the text on the X clipboard
// where another application reads it, a pin the server refuses brings the
// native notice, and at font scale 1.3 a menu opened near the window's
// corner ends 8 px inside it (WebKitGTK's zoom is measured here, not
// assumed from another engine).
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { connectAs } from "../standin/testing/session.ts";
import type { TestSocket } from "../standin/testing/socketClient.ts";
import { waitInPage } from "./harness/appShell.js";
import { clipboardText } from "./harness/clipboard.js";
import { runChecked } from "./harness/command.js";
import { placeMainWindowInCorner } from "./harness/mainWindow.js";
import { pointerAt as pointerAtIn, setPageZoom } from "./harness/pointer.js";
import { openChannel, sendText, visibleMessages } from "./harness/conversation.js";
import { startSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows, windowInfo, type XWindow } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;

let standins: Standins;
let bobSocket: TestSocket;
let driven: WebDriverSession;
let mainWindow: XWindow;

// Records where the page saw the pointer and over which element.
const RECORD_POINTER = `
window.__pointer = null;
document.addEventListener("mousemove", (event) => {
  const target = event.target instanceof Element ? event.target : null;
  window.__pointer = {
    x: event.clientX,
    y: event.clientY,
    inMenu: target?.closest(".context-menu") != null,
    bubble: target?.closest(".message-row")?.id ?? null,
  };
}, true);
return true;`;

interface Pointer {
  x: number;
  y: number;
  inMenu: boolean;
  bubble: string | null;
}

async function xdotool(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

function pointerAt(x: number, y: number): Promise<Pointer> {
  return pointerAtIn<Pointer>(driven, session().env, x, y);
}

function setZoom(zoom: number): Promise<unknown> {
  return setPageZoom(driven, zoom);
}

/**
 * A point inside the bubble of the message, in window pixels, near its
 * right and bottom edges. The page's box is scaled by the zoom (WebKitGTK
 * reports boxes unzoomed), and the real pointer confirms the bubble is there.
 */
async function bubblePoint(messageId: string, zoom: number): Promise<{ x: number; y: number }> {
  const box = (await driven.executeSync(
    `const bubble = document.querySelector("#msg-" + arguments[0] + " .message");
     bubble.scrollIntoView({ block: "nearest" });
     const r = bubble.getBoundingClientRect();
     return { right: r.right, bottom: r.bottom };`,
    [messageId],
  )) as { right: number; bottom: number };
  const point = { x: Math.round(box.right * zoom) - 6, y: Math.round(box.bottom * zoom) - 6 };
  const seen = await pointerAt(point.x, point.y);
  expect(seen.bubble).toBe(`msg-${messageId}`);
  return point;
}

async function openMenuOn(messageId: string, zoom = 1): Promise<{ x: number; y: number }> {
  const point = await bubblePoint(messageId, zoom);
  await xdotool("click", "3");
  await waitInPage(driven, `return document.querySelector(".context-menu") !== null;`, "the message menu");
  return point;
}

/** Clicks a menu entry with the X pointer, at its centre in window pixels. */
async function chooseEntry(action: string, zoom = 1): Promise<void> {
  const box = (await driven.executeSync(
    `const r = document.querySelector('.context-menu-item[data-action="' + arguments[0] + '"]').getBoundingClientRect();
     return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    [action],
  )) as { x: number; y: number };
  await xdotool("mousemove", "--sync", String(Math.round(box.x * zoom)), String(Math.round(box.y * zoom)));
  await xdotool("click", "1");
  await waitInPage(driven, `return document.querySelector(".context-menu") === null;`, "the menu to close");
}

async function bobSays(content: string): Promise<string> {
  const sent = (await bobSocket.request("sendMessage", { channel_id: CHANNEL, type: "text", content })) as {
    id: string;
  };
  await waitInPage(driven, `return document.getElementById("msg-" + arguments[0]) !== null;`, "Bob's message", {
    args: [sent.id],
  });
  return sent.id;
}

beforeAll(async () => {
  const s = session();
  ({ standins, driven } = await startSignedIn(s, alice, {
    beforeSignIn: async () => {
      mainWindow = await placeMainWindowInCorner(s.env);
    },
  }));
  bobSocket = await connectAs(standins, bob);
  await openChannel(driven, CHANNEL, "Bob");
  expect(await driven.executeSync(RECORD_POINTER)).toBe(true);
}, 120_000);

afterAll(async () => {
  bobSocket?.close();
  await standins?.stop();
});

describe("the message menu", () => {
  it("(b) Copy puts the message's text on the X clipboard", async () => {
    const text = "Copy me: naïve café ✓ 한국어\nsecond line";
    const id = await bobSays(text);
    await openMenuOn(id);
    await chooseEntry("copy");
    const copied = await waitFor(async () => clipboardText(session().env), {
      timeoutMs: 10_000,
      what: "a text on the clipboard",
    });
    expect(copied).toBe(text);
  });

  it("(e) a pin the server refuses shows the native notice 'Pin limit reached'", async () => {
    standins.control.setPinLimit(1);
    const first = await bobSays("pinned first");
    await bobSocket.request("pinMessage", { message_id: first });
    await waitInPage(driven, `return document.querySelector(".pinned-bar") !== null;`, "the pinned bar");
    const second = await bobSays("one pin too many");
    await openMenuOn(second);
    await chooseEntry("pin");

    const [notice] = await waitFor(
      async () => {
        const found = await mappedWindows(session().env, "^Pin limit reached$");
        return found.length === 1 ? found : null;
      },
      { timeoutMs: 10_000, what: "the pin limit notice" },
    );
    // The pinned list is the server's: still the first message alone.
    expect(
      await driven.executeSync(
        `return [document.querySelector(".pinned-bar-text")?.textContent, document.querySelector(".pinned-bar-count")];`,
      ),
    ).toEqual(["pinned first", null]);
    await xdotool("windowfocus", "--sync", String(notice.id));
    await xdotool("key", "--window", String(notice.id), "Return");
    await waitFor(async () => (await mappedWindows(session().env, "^Pin limit reached$")).length === 0, {
      timeoutMs: 10_000,
      what: "the notice to close",
    });
  });

  it("(g) at font scale 1.3 a menu opened near the window's corner ends 8 px inside it", async () => {
    const zoom = 1.3;
    const { width, height } = await windowInfo(session().env, mainWindow.id);
    // Alice's own newest message: on the right, just above the composer.
    const text = "near the corner";
    await sendText(driven, text);
    const id = await waitFor(
      async () =>
        (await visibleMessages(driven))?.find((row) => row.text === text && !row.id.startsWith("pending_"))?.id ?? null,
      { timeoutMs: 10_000, what: "Alice's message stored" },
    );
    await setZoom(zoom);
    try {
      const point = await openMenuOn(id, zoom);
      // Close to the corner: the menu has no room right of or below the pointer.
      expect([point.x > width - 120, point.y > height / 2]).toEqual([true, true]);
      // Where the menu ends, probed with the real pointer: inside at 9 px from each edge, outside at 7.
      const probe = async (x: number, y: number) => (await pointerAt(x, y)).inMenu;
      const alongRight = height - 60;
      const alongBottom = width - 60;
      expect([await probe(width - 9, alongRight), await probe(width - 7, alongRight)]).toEqual([true, false]);
      expect([await probe(alongBottom, height - 9), await probe(alongBottom, height - 7)]).toEqual([true, false]);
    } finally {
      await driven.executeSync(`document.body.click(); return true;`);
      await setZoom(1);
    }
  });
});
