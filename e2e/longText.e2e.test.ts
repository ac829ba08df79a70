// A message text of megabytes in the real program: Bob sends one while
// Alice's chat with him is not open, then another while it is. Each time the
// window must keep answering (a page round trip and a click take effect
// within a generous bound, nowhere near a frame budget: the figure of how
// fast belongs in a benchmark), the chat list previews the text's beginning
// and the row shows it under the 12-line clamp with "View full", which hands
// the whole text, not the row's cut, to the full-text window. The cases build
// on each other in file order.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { shownToasts, signInThroughBrowser, waitForChatHeader, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { clickInRow } from "./harness/conversation.js";
import { keepShot } from "./harness/openChat.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;

/** Some 5 MB of lines, each opening with its number so that a cut shows where it came from. */
function hugeText(tag: string): string {
  const lines: string[] = [];
  let length = 0;
  for (let i = 0; length < 5_000_000; i++) {
    const line = `${tag} line ${i}: the quick brown fox 🦊 jumps over the lazy dog`;
    lines.push(line);
    length += line.length + 1;
  }
  return lines.join("\n");
}

/**
 * A frozen page answers no script at all; a working one within moments. The
 * bound is loose on purpose, for a loaded test machine.
 */
const ANSWER_BOUND_MS = 20_000;

let standins: Standins;
let driven: WebDriverSession;

/** Bob sends a text as his client would: the server stores it and pushes it to Alice. */
function bobSends(content: string): string {
  const { id } = standins.control.sendMessage(CHANNEL, bob, content);
  if (id === undefined) throw new Error("the stand-in stored no id");
  return id;
}

/** Milliseconds a script round trip through the page takes. */
async function roundTrip(): Promise<number> {
  const started = Date.now();
  await driven.executeSync(`return 1;`);
  return Date.now() - started;
}

interface ShownRow {
  text: string;
  clamped: boolean;
  more: string | null;
}

async function shownRow(messageId: string): Promise<ShownRow | null> {
  return (await driven.executeSync(
    `const row = document.getElementById("msg-" + arguments[0]);
     const block = row?.querySelector(".message-text");
     if (block == null) return null;
     return {
       text: block.textContent,
       clamped: block.classList.contains("message-text--clamped"),
       more: row.querySelector(".message-text-more")?.textContent ?? null,
     };`,
    [messageId],
  )) as ShownRow | null;
}

function channelPreview(): Promise<string | null> {
  return driven.executeSync(
    `return document.querySelector('.channel-item[data-channel-id="' + arguments[0] + '"] .channel-preview')
       ?.textContent ?? null;`,
    [CHANNEL],
  ) as Promise<string | null>;
}

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  installTestBrowser(s.home);
  driven = await s.openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await waitInPage(
    driven,
    `return document.querySelector('.channel-item[data-channel-id="' + arguments[0] + '"]') !== null;`,
    "the chat with Bob in the list",
    { args: [CHANNEL] },
  );
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

describe("a text of 5 MB", () => {
  const first = hugeText("first");
  const second = hugeText("second");
  let firstId: string;

  it("to a chat that is not open: the list previews its beginning and a click on the row still opens the chat", async () => {
    const sent = Date.now();
    firstId = bobSends(first);
    const preview = await waitFor(
      async () => {
        const text = await channelPreview();
        return text?.startsWith("first line 0:") === true ? text : null;
      },
      { timeoutMs: ANSWER_BOUND_MS, what: "the preview of the long text" },
    );
    expect(Date.now() - sent).toBeLessThan(ANSWER_BOUND_MS);
    // One line is shown of it: the row gets a beginning, not megabytes.
    expect(preview.length).toBeLessThan(2_000);
    expect(preview.endsWith("…")).toBe(true);
    // The toast for it shows a beginning as well.
    const toasts = await waitFor(
      async () => {
        const shown = await shownToasts(driven);
        return shown.some((toast) => toast.body.startsWith("first line 0:")) ? shown : null;
      },
      { timeoutMs: ANSWER_BOUND_MS, what: "the toast of the long text" },
    );
    for (const toast of toasts) expect(toast.body.length).toBeLessThan(2_000);
    expect(await roundTrip()).toBeLessThan(ANSWER_BOUND_MS);
    await keepShot(session(), "long-text-list");

    const clicked = Date.now();
    await driven.executeSync(
      `document.querySelector('.channel-item[data-channel-id="' + arguments[0] + '"]').click();`,
      [CHANNEL],
    );
    await waitForChatHeader(driven, "Bob", ANSWER_BOUND_MS);
    const row = await waitFor(() => shownRow(firstId), { timeoutMs: ANSWER_BOUND_MS, what: "the long text's row" });
    expect(Date.now() - clicked).toBeLessThan(ANSWER_BOUND_MS);
    expect(row.clamped).toBe(true);
    expect(row.text.startsWith("first line 0:")).toBe(true);
    expect(row.text.length).toBeLessThan(first.length);
    expect(row.more).toBe("View full");
  }, 120_000);

  it("to the open chat: the row arrives clamped with View full and the window keeps answering", async () => {
    const sent = Date.now();
    const secondId = bobSends(second);
    const row = await waitFor(() => shownRow(secondId), {
      timeoutMs: ANSWER_BOUND_MS,
      what: "the second long text's row",
    });
    expect(Date.now() - sent).toBeLessThan(ANSWER_BOUND_MS);
    expect(row).toEqual({ text: expect.stringMatching(/^second line 0:/) as string, clamped: true, more: "View full" });
    expect(row.text.length).toBeLessThan(second.length);
    expect(await roundTrip()).toBeLessThan(ANSWER_BOUND_MS);
    await keepShot(session(), "long-text-row");
  }, 120_000);

  it('"View full" of a cut row hands the whole text, not the cut, to the full-text window', async () => {
    // Some 200 kB: cut in the row, yet small enough for the page storage the hand-over goes through.
    const long = hugeText("third").slice(0, 200_000);
    const id = bobSends(long);
    const row = await waitFor(() => shownRow(id), { timeoutMs: ANSWER_BOUND_MS, what: "the third text's row" });
    expect(row.text.length).toBeLessThan(long.length);
    expect(row.more).toBe("View full");
    expect(await clickInRow(driven, id, ".message-text-more")).toBe(true);
    const handedOver = await waitFor(
      async () => {
        const stored = (await driven.executeSync(`return localStorage.getItem("fulltext_data");`)) as string | null;
        return stored === null ? null : (JSON.parse(stored) as { content: string });
      },
      { timeoutMs: ANSWER_BOUND_MS, what: "the full-text hand-over" },
    );
    expect(handedOver.content.length).toBe(long.length);
    expect(handedOver.content === long).toBe(true);
    expect(await roundTrip()).toBeLessThan(ANSWER_BOUND_MS);
    await keepShot(session(), "long-text-full");
  }, 120_000);
});
