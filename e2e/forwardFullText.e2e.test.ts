// The full-text window and forwarding in the real program against the
// stand-ins. Alice reads her chat with Bob, where Bob wrote a long text and
// sent photos (one by a bare storage path, one by its absolute URL, one
// hosted elsewhere). "View full" opens the text in a window of its own; its
// Forward and Save buttons are pressed with the keyboard, since the driver
// reaches the main window's page only. The cases build on each other in
// file order.
import { mkdirSync, readFileSync } from "node:fs";
import { randomUUID } from "node:crypto";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { messageView } from "../standin/world/views.ts";
import type { MessageRow } from "../standin/world/world.ts";
import { signInThroughBrowser, waitInPage } from "./harness/appShell.js";
import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { runChecked } from "./harness/command.js";
import { clickInRow, openChannel } from "./harness/conversation.js";
import type { Json } from "./harness/json.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { requestClose } from "./harness/wm.js";
import { mappedWindows, minimumSize, type XWindow } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const STORAGE = "http://127.0.0.1:8081";
// Long enough to be clamped in the bubble; not only ASCII, so that the saved
// file shows its encoding.
const LONG_TEXT = Array.from({ length: 40 }, (_, i) => `줄 ${i + 1}: the quick brown fox 🦊 — ünïcödé`).join("\n");
const SECOND_TEXT = Array.from({ length: 40 }, (_, i) => `second text, line ${i + 1}`).join("\n");

let standins: Standins;
let driven: WebDriverSession;
let longText: MessageRow;
let secondText: MessageRow;
let photos: MessageRow;

function picture(url: string, name: string) {
  return {
    id: randomUUID(),
    type: "image",
    mime_type: "image/jpeg",
    original_url: url,
    thumbnail_url: "",
    filename: name,
    size: 4096,
    width: 640,
    height: 480,
  };
}

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  installTestBrowser(s.home);
  const add = (fields: Pick<MessageRow, "type" | "content" | "attachments">) =>
    standins.world.addMessage({ channel_id: CHANNEL, sender_id: bob, metadata: null, reply_to_id: null, ...fields });
  photos = add({
    type: "album",
    content: "from the trip",
    attachments: [
      picture(`chat/${CHANNEL}/beach.jpg`, "beach.jpg"),
      picture(`${STORAGE}/chat/${CHANNEL}/hill.jpg`, "hill.jpg"),
      picture("https://images.example.org/elsewhere.jpg", "elsewhere.jpg"),
    ],
  });
  longText = add({ type: "text", content: LONG_TEXT, attachments: [] });
  secondText = add({ type: "text", content: SECOND_TEXT, attachments: [] });
  driven = await s.openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await openChannel(driven, CHANNEL, "Bob");
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

async function fullTextWindow(): Promise<XWindow> {
  const [window] = await waitFor(
    async () => {
      const found = await mappedWindows(session().env, "^Message$");
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the full-text window" },
  );
  if (window === undefined) throw new Error("no full-text window");
  return window;
}

/** A click at a point of the window, as a hand would. */
async function clickIn(window: XWindow, x: number, y: number): Promise<void> {
  const env = session().env;
  const id = String(window.id);
  await runChecked("xdotool", ["windowfocus", "--sync", id], env);
  // In over the window's middle first, so the page has seen the pointer arrive.
  await runChecked("xdotool", ["mousemove", "--window", id, String(window.width / 2), String(window.height / 2)], env);
  await sleep(200);
  await runChecked("xdotool", ["mousemove", "--window", id, String(x), String(y)], env);
  await sleep(200);
  await runChecked("xdotool", ["mousedown", "1"], env);
  await sleep(100);
  await runChecked("xdotool", ["mouseup", "1"], env);
}

/**
 * Clicks until `shown` answers: a window just mapped may miss its first
 * click here (there is no window manager to hand it the pointer).
 */
async function clickUntil<T>(
  window: XWindow,
  x: number,
  y: number,
  what: string,
  shown: () => Promise<T | null | false | undefined> | T | null | false | undefined,
): Promise<T> {
  for (let attempt = 1; ; attempt++) {
    await clickIn(window, x, y);
    try {
      return await waitFor(shown, { timeoutMs: 4_000, what });
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

const storedHandOff = () => driven.executeSync(`return localStorage.getItem("fulltext_data");`);

describe("the full-text window", () => {
  let window: XWindow;

  it('"View full" opens the window "fulltext", 560 x 640 and at least 360 x 320, titled "Message"', async () => {
    await waitInPage(
      driven,
      `return document.querySelector("#msg-" + arguments[0] + " .message-text-more") !== null;`,
      "View full on the long text",
      { args: [longText.id] },
    );
    expect(await clickInRow(driven, longText.id, ".message-text-more")).toBe(true);
    window = await fullTextWindow();
    expect({ width: window.width, height: window.height }).toEqual({ width: 560, height: 640 });
    expect(await minimumSize(session().env, window.id)).toEqual({ width: 360, height: 320 });
    expect(await invokeOk(driven, "plugin:window|get_all_windows")).toEqual(["main", "fulltext"]);
    expect(JSON.parse(String(await storedHandOff()))).toMatchObject({
      content: LONG_TEXT,
      message: { id: longText.id },
    });
  });

  it('Save writes the text to the chosen "message.txt" as UTF-8', async () => {
    const folder = join(session().home.home, "Documents");
    mkdirSync(folder, { recursive: true });
    // Save ends the toolbar, 12 px from the window's right edge.
    const [dialog] = await clickUntil(window, window.width - 18, 24, "the save dialog", async () => {
      const found = await mappedWindows(session().env, "^Save as file$");
      return found.length > 0 ? found : null;
    });
    const env = session().env;
    await runChecked("xdotool", ["windowfocus", "--sync", String(dialog?.id)], env);
    await sleep(300);
    // The proposed name stays; only its folder is typed in front of it.
    await runChecked("xdotool", ["key", "Home"], env);
    await runChecked("xdotool", ["type", "--delay", "20", `${folder}/`], env);
    await sleep(300);
    await runChecked("xdotool", ["key", "Return"], env);
    const file = join(folder, "message.txt");
    const saved = await waitFor(
      () => {
        try {
          return readFileSync(file);
        } catch {
          return null;
        }
      },
      { timeoutMs: 10_000, what: "the saved file" },
    );
    expect(saved.equals(Buffer.from(LONG_TEXT, "utf8"))).toBe(true);
  });

  it("Forward brings the main window to the front with the forward dialog for the text", async () => {
    // Forward starts the toolbar, 12 px from the window's left edge.
    await clickUntil(window, 18, 24, "the forward dialog", () =>
      driven.executeSync(`return document.querySelector(".forward-modal") !== null;`),
    );
    await waitFor(
      async () => ((await invokeOk(driven, "plugin:window|is_focused", { label: "main" })) === true ? true : null),
      {
        timeoutMs: 10_000,
        what: "the main window in front",
      },
    );
    // The dialog offers the self channel, not the chat being read.
    const targets = (await driven.executeSync(
      `return [...document.querySelectorAll(".forward-channel-item")].map((item) => item.dataset.channelId);`,
    )) as string[];
    expect(targets).toEqual([SEED.channels.aliceSelf]);
    await driven.executeSync(`document.querySelector(".forward-modal .modal-close").click();`);
  });

  it('"View full" of another text replaces the window and its hand-over', async () => {
    const first = window.id;
    expect(await clickInRow(driven, secondText.id, ".message-text-more")).toBe(true);
    await waitFor(
      async () => {
        const found = await mappedWindows(session().env, "^Message$");
        return found.length === 1 && found[0]?.id !== first ? found : null;
      },
      { timeoutMs: 15_000, what: "the new full-text window" },
    );
    window = await fullTextWindow();
    // The old window's end must not take the new window's text with it.
    await sleep(1000);
    expect(JSON.parse(String(await storedHandOff()))).toMatchObject({ content: SECOND_TEXT });
    expect(await invokeOk(driven, "plugin:window|get_all_windows")).toEqual(["main", "fulltext"]);
  });

  it("closing the window removes its hand-over", async () => {
    expect(await storedHandOff()).not.toBeNull();
    await requestClose(session().env, window.id);
    await waitFor(async () => ((await storedHandOff()) === null ? true : null), {
      timeoutMs: 10_000,
      what: "fulltext_data removed",
    });
    expect(await invokeOk(driven, "plugin:window|get_all_windows")).toEqual(["main"]);
  });
});

describe("a full-text window without its hand-over", () => {
  it.each([
    { name: "none stored", stored: null },
    { name: "one that is not JSON", stored: "{content: oops" },
    { name: "one without its message", stored: JSON.stringify({ content: "text only" }) },
  ])("closes itself: $name", async ({ stored }) => {
    await driven.executeSync(
      `if (arguments[0] === null) localStorage.removeItem("fulltext_data");
       else localStorage.setItem("fulltext_data", arguments[0]);`,
      [stored],
    );
    await invokeOk(driven, "plugin:webview|create_webview_window", {
      options: { label: "fulltext", url: "index.html#fulltext", title: "Message", width: 560, height: 640 },
    });
    await waitFor(
      async () => {
        const labels = (await invokeOk(driven, "plugin:window|get_all_windows")) as string[];
        return labels.length === 1 ? labels : null;
      },
      { timeoutMs: 15_000, what: "the window closing itself" },
    );
  });
});

describe("forwarding", () => {
  it("sends a photo message's storage paths with its type, caption and the forwarded mark", async () => {
    const record = messageView(standins.world, photos) as unknown as Json;
    // The full-text window's hand-back opens the same dialog as the menu.
    await invokeOk(driven, "plugin:event|emit", { event: "fulltext:forward", payload: record });
    await waitInPage(
      driven,
      `const item = document.querySelector(".forward-channel-item[data-channel-id='" + arguments[0] + "']");
       if (item === null) return false;
       item.click();
       return true;`,
      "the self channel in the forward dialog",
      { args: [SEED.channels.aliceSelf] },
    );
    await waitInPage(driven, `return document.querySelector(".forward-modal") === null;`, "the dialog closed");
    const forwarded = (standins.world.channelMessages.get(SEED.channels.aliceSelf) ?? []).at(-1);
    expect(forwarded).toMatchObject({
      sender_id: alice,
      type: "album",
      content: "from the trip",
      metadata: { forwarded: true },
    });
    expect(forwarded?.attachments.map((a) => [a.original_url, a.filename, a.width, a.height, a.size])).toEqual([
      [`chat/${CHANNEL}/beach.jpg`, "beach.jpg", 640, 480, 4096],
      [`chat/${CHANNEL}/hill.jpg`, "hill.jpg", 640, 480, 4096],
    ]);
  });
});
