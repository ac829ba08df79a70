// Quick reactions in Chromium with the real artwork: the trigger beside the
// bubble opens one picker at a time whose eight emoji loop (each file
// fetched once), a click elsewhere in the list closes it, and a pick sends
// toggleReaction and plays the new chip once before it rests on its still.
// Under reduced motion the same screens show stills only and fetch nothing.
import { readFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";

import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const ARTWORK = fileURLToPath(new URL("../../web/public/reactions/", import.meta.url));

const row = (n: number) => `#msg-m${String(n).padStart(5, "0")}`;
const BOBS = row(2);
const MINE = row(4);

let screen: OpenScreen | null = null;
afterEach(async () => {
  await screen?.close();
  screen = null;
});

/** Opens the screen with the artwork served at /reactions/, counting the animation fetches by file. */
async function open(reducedMotion: "reduce" | "no-preference") {
  screen = await openScreen(browser(), "reactions", { reducedMotion, viewport: { width: 560, height: 760 } });
  const fetched = new Map<string, number>();
  await screen.context.route("**/reactions/*", async (route) => {
    const name = new URL(route.request().url()).pathname.split("/").pop() ?? "";
    if (name.endsWith(".json")) fetched.set(name, (fetched.get(name) ?? 0) + 1);
    const body = await readFile(ARTWORK + name);
    await route.fulfill({ body, contentType: name.endsWith(".json") ? "application/json" : "image/png" });
  });
  const page = screen.page;
  await page.reload();
  await page.waitForSelector(`${MINE} .reaction-chip img`);
  return { page, fetched, shell: screen };
}

function pickerState(page: Page) {
  return page.evaluate(() => {
    const pickers = [...document.querySelectorAll(".reaction-picker")];
    return {
      open: pickers.map((picker) => picker.closest(".message-row")?.id ?? ""),
      titles: [...(pickers[0]?.querySelectorAll<HTMLElement>(".reaction-picker-emoji") ?? [])].map((b) => b.title),
      playing: pickers[0]?.querySelectorAll(".reaction-emoji-anim svg").length ?? 0,
      stillsShown: [...(pickers[0]?.querySelectorAll<HTMLImageElement>(".reaction-emoji-still") ?? [])].filter(
        (image) => getComputedStyle(image).visibility === "visible" && image.naturalWidth === 96,
      ).length,
    };
  });
}

async function openPicker(page: Page, rowSelector: string) {
  await page.hover(`${rowSelector} .message`);
  await page.click(`${rowSelector} .reaction-trigger`);
  await page.waitForSelector(`${rowSelector} .reaction-picker`);
}

describe("with motion", () => {
  it("the trigger sits beyond the time, at least 32 px beside the bubble, and the picker 48 px above it, on the bubble's side", async () => {
    const { page } = await open("no-preference");
    const hidden = await page.$eval(`${BOBS} .reaction-trigger`, (el) => getComputedStyle(el).opacity);
    expect(hidden).toBe("0");
    const measure = async (selector: string) => {
      await openPicker(page, selector);
      return page.evaluate((sel) => {
        const box = (q: string) => document.querySelector(`${sel} ${q}`)!.getBoundingClientRect();
        const [bubble, trigger, picker] = [box(".message"), box(".reaction-trigger"), box(".reaction-picker")];
        const time = box(".message-time");
        return {
          // From the bubble to the trigger's near edge, and from the time to it: the trigger must not cover the time.
          leftGap: Math.round(bubble.left - trigger.right),
          rightGap: Math.round(trigger.left - bubble.right),
          clearOfTime: Math.round(trigger.left >= time.right ? trigger.left - time.right : time.left - trigger.right),
          above: Math.round(bubble.top - picker.top),
          leftEdge: Math.round(picker.left - bubble.left),
          rightEdge: Math.round(picker.right - bubble.right),
          size: Math.round(trigger.width),
        };
      }, selector);
    };
    const bobs = await measure(BOBS);
    expect([bobs.above, bobs.leftEdge, bobs.size]).toEqual([48, 0, 28]);
    const mine = await measure(MINE);
    expect([mine.above, mine.rightEdge]).toEqual([48, 0]);
    for (const side of [
      { gap: bobs.rightGap, clear: bobs.clearOfTime },
      { gap: mine.leftGap, clear: mine.clearOfTime },
    ]) {
      expect(side.gap).toBeGreaterThanOrEqual(32);
      expect(side.clear).toBeGreaterThanOrEqual(4);
    }
    if (process.env.REACTIONS_SHOT) await page.screenshot({ path: process.env.REACTIONS_SHOT });
  });

  it("one picker at a time loops the eight, each file fetched once; its trigger or a click elsewhere closes it", async () => {
    const { page, fetched } = await open("no-preference");
    await openPicker(page, BOBS);
    await page.waitForFunction(
      () => document.querySelectorAll(".reaction-picker .reaction-emoji-anim svg").length === 8,
    );
    await page.waitForFunction(() =>
      [...document.querySelectorAll<HTMLImageElement>(".reaction-picker .reaction-emoji-still")].every(
        (image) => getComputedStyle(image).visibility === "hidden",
      ),
    );
    const first = await pickerState(page);
    expect(first.titles).toEqual(["❤️", "👍", "😍", "🥹", "🔥", "👏", "😂", "🫶"]);
    expect(first.open).toEqual([BOBS.slice(1)]);

    // Looping: still drawn after the longest of the eight (120 frames at 60 fps) would have ended once.
    await page.waitForTimeout(2500);
    expect((await pickerState(page)).playing).toBe(8);

    await openPicker(page, MINE);
    expect((await pickerState(page)).open).toEqual([MINE.slice(1)]);
    await page.waitForFunction(
      () => document.querySelectorAll(".reaction-picker .reaction-emoji-anim svg").length === 8,
    );
    expect([...fetched.values()]).toEqual(Array(8).fill(1));

    await page.click(`${MINE} .reaction-trigger`);
    expect((await pickerState(page)).open).toEqual([]);
    await openPicker(page, BOBS);
    await page.click(`${row(9)} .message-text`);
    expect((await pickerState(page)).open).toEqual([]);
    expect(screen?.errors).toEqual([]);
  });

  it("a pick sends toggleReaction, closes the picker, and only the new chip plays once before resting on its still", async () => {
    const { page } = await open("no-preference");
    await openPicker(page, BOBS);
    await page.click(`${BOBS} .reaction-picker-emoji[title="👍"]`);
    expect((await pickerState(page)).open).toEqual([]);
    const calls = await page.evaluate(() => window.__chat?.server.callsOf("toggleReaction"));
    expect(calls).toEqual([{ message_id: "m00002", emoji: "👍" }]);

    await page.waitForSelector(`${BOBS} .reaction-chip.mine .reaction-emoji-anim svg`);
    // My earlier 👍 chip under my own message does not play.
    expect(await page.locator(`${MINE} .reaction-emoji-anim`).count()).toBe(0);
    await page.waitForSelector(`${BOBS} .reaction-chip .reaction-emoji-anim`, { state: "detached" });
    const still = await page.$eval(`${BOBS} .reaction-chip img`, (image) => ({
      visible: getComputedStyle(image).visibility,
      alt: (image as HTMLImageElement).alt,
    }));
    expect(still).toEqual({ visible: "visible", alt: "👍" });
  });

  it("someone else's 🔥 chip, clicked, becomes mine and plays; clicking my own chip removes it without playing", async () => {
    const { page } = await open("no-preference");
    const fire = `${row(7)} .reaction-chip:has(img[alt="🔥"])`;
    await page.click(fire);
    await page.waitForSelector(`${fire}.mine .reaction-emoji-anim`);
    await page.click(`${MINE} .reaction-chip`);
    await page.waitForSelector(`${MINE} .reaction-chip:not(.mine)`);
    expect(await page.locator(`${MINE} .reaction-emoji-anim`).count()).toBe(0);
    // The emoji from another client is text and the count-0 entry is not shown.
    const others = await page.$$eval(`${row(7)} .reaction-chip`, (chips) =>
      chips.map((chip) => chip.querySelector("img")?.alt ?? chip.querySelector(".reaction-emoji.text")?.textContent),
    );
    expect(others).toEqual(["🔥", "🎉"]);
  });
});

describe("with reduced motion", () => {
  it("the picker shows eight stills, a pick plays nothing, and no animation is fetched", async () => {
    const { page, fetched } = await open("reduce");
    await openPicker(page, BOBS);
    await page.waitForFunction(() =>
      [...document.querySelectorAll<HTMLImageElement>(".reaction-picker img")].every(
        (image) => image.naturalWidth === 96,
      ),
    );
    const state = await pickerState(page);
    expect([state.playing, state.stillsShown]).toEqual([0, 8]);
    expect(await page.locator(".reaction-picker .reaction-emoji-anim").count()).toBe(0);
    await page.click(`${BOBS} .reaction-picker-emoji[title="👍"]`);
    await page.waitForSelector(`${BOBS} .reaction-chip.mine`);
    expect(await page.locator(".reaction-emoji-anim").count()).toBe(0);
    expect(fetched.size).toBe(0);
  });
});
