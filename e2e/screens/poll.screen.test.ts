// Polls in Chromium against the stand-ins: Alice's bubble takes Bob's vote
// from the socket's push, her own vote over the socket brings the result
// bars, sized as the percentages; closing asks the native question first;
// and in the editor, options are dragged into a new order with the mouse,
// the rows between sliding aside while the drag runs.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const { alice, bob } = SEED.users;
const channel = SEED.channels.aliceBob;
let standins: Standins;
let token: string;

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, alice);
});

afterAll(async () => {
  await standins.stop();
});

function newPoll(): string {
  const answer = standins.control.rpcAs(alice, "sendMessage", {
    channel_id: channel,
    type: "poll",
    content: "Lunch?",
    metadata: { question: "Lunch?", options: ["Noodles", "Curry", "Soup"], multiple: true },
  });
  if (!("result" in answer)) throw new Error(JSON.stringify(answer.error));
  return (answer.result as { id: string }).id;
}

async function withScreen(pollId: string, run: (page: Page, screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "poll", {
    shell: { answers: { "plugin:dialog|ask": { value: true } } },
    query: { ws: standins.urls.ws, token, channel, poll: pollId },
  });
  try {
    await run(screen.page, screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

const texts = (page: Page, selector: string) =>
  page.$$eval(selector, (elements) => elements.map((element) => element.textContent));

describe("the poll bubble", () => {
  it("shows Bob's pushed vote, then Alice's results with bars as wide as the percentages", async () => {
    const pollId = newPoll();
    await withScreen(pollId, async (page) => {
      await page.waitForSelector(".poll-bubble");
      expect(await texts(page, ".poll-meta")).toEqual(["Multiple choice"]);
      standins.control.rpcAs(bob, "votePoll", { message_id: pollId, option_indices: [1, 2] });
      await expect.poll(() => texts(page, ".poll-voter-count")).toEqual(["1 participant"]);

      await page.click(".poll-option:nth-child(2)");
      await page.click(".poll-option:nth-child(1)");
      await page.click(".poll-submit-btn");
      await expect.poll(() => texts(page, ".poll-option-count")).toEqual(["1 (50%)", "2 (100%)", "1 (50%)"]);
      expect(standins.world.messages.get(pollId)?.metadata?.votes).toEqual({ [bob]: [1, 2], [alice]: [1, 0] });
      const ratios = await page.$$eval(".poll-result-bar", (bars) =>
        bars.map((bar) => {
          const fill = bar.querySelector(".poll-result-bar-fill");
          return Math.round(((fill?.getBoundingClientRect().width ?? 0) / bar.getBoundingClientRect().width) * 100);
        }),
      );
      expect(ratios).toEqual([50, 100, 50]);
      expect(await texts(page, ".poll-option.my-choice .poll-option-text")).toEqual(["Noodles", "Curry"]);
    });
  });

  it("closes after the native question, and then offers nothing more", async () => {
    const pollId = newPoll();
    await withScreen(pollId, async (page, screen) => {
      await page.click(".poll-close-btn");
      await expect.poll(() => texts(page, ".poll-closed-badge")).toEqual(["Closed"]);
      const asked = ((await screen.shell?.calls()) ?? []).filter((call) => call.cmd === "plugin:dialog|ask");
      expect(asked.map((call) => call.args)).toEqual([
        { message: "Close this poll?", title: "OK", kind: "warning", okLabel: "Close", cancelLabel: "Cancel" },
      ]);
      expect(await page.$$(".poll-bubble button")).toHaveLength(0);
    });
  });
});

describe("the poll editor", () => {
  /** The option texts in the order the rows are shown. */
  const shownOrder = (page: Page) =>
    page.$$eval(".poll-option-input-row input", (inputs) => inputs.map((input) => (input as HTMLInputElement).value));

  async function handleCentre(page: Page, index: number): Promise<{ x: number; y: number }> {
    const box = await page.locator(".checklist-edit-handle").nth(index).boundingBox();
    if (box === null) throw new Error("no handle");
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  async function rowTop(page: Page, index: number): Promise<number> {
    const box = await page.locator(".poll-option-input-row").nth(index).boundingBox();
    if (box === null) throw new Error("no row");
    return box.y;
  }

  it("Tab goes from the question to the options' fields and remove buttons, past the drag handles, and keeps what is typed", async () => {
    await withScreen(newPoll(), async (page) => {
      await page.click(".open-poll-editor");
      await page.waitForSelector(".poll-create-modal");
      await page.focus(".poll-create-label .poll-create-input");
      const stops: string[] = [];
      for (const typed of ["A", "", "B", ""]) {
        await page.keyboard.press("Tab");
        if (typed !== "") {
          await page.keyboard.press("End");
          await page.keyboard.type(typed);
        }
        stops.push(
          await page.evaluate(() => {
            const focused = document.activeElement as HTMLElement;
            return focused instanceof HTMLInputElement ? `field ${focused.placeholder}` : `button ${focused.className}`;
          }),
        );
      }
      expect(stops).toEqual([
        "field Option 1",
        "button poll-option-remove",
        "field Option 2",
        "button poll-option-remove",
      ]);
      expect((await shownOrder(page)).slice(0, 2)).toEqual(["OneA", "TwoB"]);
    });
  });

  it("drags the first of four options into third place, rows two and three sliding up meanwhile", async () => {
    await withScreen(newPoll(), async (page) => {
      await page.click(".open-poll-editor");
      await page.waitForSelector(".poll-create-modal");
      const start = await handleCentre(page, 0);
      const [first, second, third] = [await rowTop(page, 0), await rowTop(page, 1), await rowTop(page, 2)];
      const pitch = second - first;

      // 3 px is no drag.
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(start.x, start.y + 3);
      await page.mouse.up();
      expect(await shownOrder(page)).toEqual(["One", "Two", "Three", "Four"]);

      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(start.x, start.y + 10, { steps: 2 });
      // Over the upper half of the third row.
      await page.mouse.move(start.x, third + pitch / 4, { steps: 4 });
      // The shifts of the rows after the dragged one, in pitches.
      const shifts = () =>
        page.$$eval(".poll-option-input-row", (rows) =>
          rows
            .slice(1)
            .map((row) => Number(/translateY\((-?[\d.]+)px\)/.exec((row as HTMLElement).style.transform)?.[1])),
        );
      await expect
        .poll(async () => (await shifts()).map((shift) => Math.round((shift / pitch) * 100) / 100))
        .toEqual([-1, -1, 0]);
      await page.mouse.up();
      expect(await shownOrder(page)).toEqual(["Two", "Three", "One", "Four"]);

      await page.click(".poll-create-modal .modal-btn.primary");
      const submitted = await page.evaluate(() => window.__pollSubmitted);
      expect(submitted).toEqual([["Lunch?", ["Two", "Three", "One", "Four"], false, ""]]);
    });
  });
});
