// The conversation view in Chromium, over an in-page server: the cache page
// then the server page, older pages that keep the rows in view still, the
// pull at the top of history, the new-message counter, and a jump to a
// message that is not loaded followed by the way back to the newest page.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";
import { wheelSwipe } from "./harness/wheel";

const browser = useChromium();

let screen: OpenScreen | undefined;
let page: Page;
/** Errors of the screens closed so far. */
const errors: string[] = [];

async function open(query: Record<string, string> = {}): Promise<void> {
  errors.push(...(screen?.errors ?? []));
  await screen?.close();
  screen = await openScreen(browser(), "chatArea", { viewport: { width: 500, height: 700 }, query });
  page = screen.page;
}
afterAll(() => screen?.close());

function frames(count = 2): Promise<unknown> {
  return page.evaluate(
    (count) =>
      new Promise<void>((resolve) => {
        const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
        step(count);
      }),
    count,
  );
}

interface Metrics {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

function metrics(): Promise<Metrics> {
  return page.$eval(".chat-messages", (list) => ({
    scrollTop: list.scrollTop,
    scrollHeight: list.scrollHeight,
    clientHeight: list.clientHeight,
  }));
}

/** The list's scroll position once a wheel's smooth scrolling has come to rest. */
async function restingScrollTop(): Promise<number> {
  let last = (await metrics()).scrollTop;
  for (;;) {
    await frames(4);
    const now = (await metrics()).scrollTop;
    if (now === last) return now;
    last = now;
  }
}

async function distanceFromBottom(): Promise<number> {
  const m = await metrics();
  return m.scrollHeight - m.scrollTop - m.clientHeight;
}

/** The rows in the page, top to bottom: id and top edge relative to the list. */
function rows(): Promise<{ id: string; top: number; text: string }[]> {
  return page.$eval(".chat-messages", (list) => {
    const origin = list.getBoundingClientRect().top;
    return [...list.querySelectorAll<HTMLElement>(".message-row")]
      .map((row) => ({
        id: row.id,
        top: row.getBoundingClientRect().top - origin,
        text: row.querySelector(".message-text")?.textContent ?? "",
      }))
      .sort((a, b) => a.top - b.top);
  });
}

function calls(method: string): Promise<Record<string, unknown>[]> {
  return page.evaluate((method) => window.__chat?.server.callsOf(method) ?? [], method);
}

async function listCentre(): Promise<{ x: number; y: number }> {
  const box = await page.locator(".chat-messages").boundingBox();
  if (box === null) throw new Error("no list");
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Settles the first load at the bottom of the newest page. */
async function atNewestPage(last: string): Promise<void> {
  await page.waitForSelector(`#${last}`);
  await expect.poll(distanceFromBottom).toBeLessThanOrEqual(1);
}

describe("the conversation view", () => {
  it("shows the cache page at the bottom at once, then the server page in its place", async () => {
    await open({ cached: "50", hold: "getMessages" });
    await page.waitForSelector("#msg-m00300");
    const cached = await rows();
    expect(cached.at(-1)?.text).toMatch(/^cached 300/);
    await expect.poll(distanceFromBottom).toBeLessThanOrEqual(1);

    await page.evaluate(() => window.__chat?.server.release("getMessages"));
    await expect.poll(async () => (await rows()).at(-1)?.text).toMatch(/^text 300/);
    await frames();
    expect(await distanceFromBottom()).toBeLessThanOrEqual(1);
    // Fifty rows at most in the page, whatever is loaded.
    expect((await rows()).length).toBeLessThan(50);
  });

  it("with nothing cached says it is loading until the server page is there", async () => {
    await open({ hold: "getMessages" });
    await page.waitForSelector(".loading-text");
    expect(await page.locator(".loading-text").textContent()).toBe("Loading messages...");
    await page.evaluate(() => window.__chat?.server.release("getMessages"));
    await atNewestPage("msg-m00300");
    expect(await page.locator(".loading-text").count()).toBe(0);
  });

  it("keeps the message under the pointer still while older pages are inserted above", async () => {
    await open();
    await atNewestPage("msg-m00300");
    const centre = await listCentre();
    await page.evaluate(() => window.__chat?.server.hold("getMessages"));
    // Up until the list asks for the page before its oldest message.
    const askedOlder = async () => (await calls("getMessages")).some((params) => "before" in params);
    for (let step = 0; step < 40 && !(await askedOlder()); step++)
      await wheelSwipe(screen!.context, page, centre, [-100, -100]);
    expect(await askedOlder()).toBe(true);
    // Whatever pull the last wheel made has sprung back.
    await page.waitForTimeout(500);
    // The row under the pointer, or the nearest one when the pointer is
    // over the gap between rows or a day separator.
    const under = await page.evaluate(({ y }) => {
      let nearest: { id: string; top: number; distance: number } | null = null;
      for (const row of document.querySelectorAll(".chat-messages .message-row")) {
        const box = row.getBoundingClientRect();
        const distance = y < box.top ? box.top - y : y > box.bottom ? y - box.bottom : 0;
        if (nearest === null || distance < nearest.distance) nearest = { id: row.id, top: box.top, distance };
      }
      return nearest;
    }, centre);
    expect(under).not.toBeNull();

    const heightBefore = (await metrics()).scrollHeight;
    await page.evaluate(() => window.__chat?.server.release("getMessages"));
    // The page before m00251 is in place above the rows in view.
    await expect.poll(async () => (await metrics()).scrollHeight).toBeGreaterThan(heightBefore + 1000);
    await frames(3);
    const after = await page.evaluate(
      (id) => document.getElementById(id)?.getBoundingClientRect().top ?? null,
      under!.id,
    );
    expect(after).not.toBeNull();
    expect(Math.abs((after ?? 0) - under!.top)).toBeLessThanOrEqual(1);
  });

  it("pulls the list down at the top while an older page loads and springs back when it arrives", async () => {
    await open({ count: "120" });
    await atNewestPage("msg-m00120");
    const centre = await listCentre();
    await page.evaluate(() => window.__chat?.server.hold("getMessages"));
    await wheelSwipe(screen!.context, page, centre, Array(40).fill(-120));
    await frames();
    const pulled = await page.$eval(".chat-messages .virtual-list-content", (content) => content.style.transform);
    const offset = Number(/translateY\(([\d.]+)px\)/.exec(pulled)?.[1] ?? "0");
    expect(offset).toBeGreaterThan(0);
    expect(offset).toBeLessThanOrEqual(72);
    expect(await page.locator(".loading-older-pill").count()).toBe(1);

    await page.evaluate(() => window.__chat?.server.release("getMessages"));
    await expect
      .poll(() => page.$eval(".chat-messages .virtual-list-content", (content) => content.style.transform))
      .toMatch(/^$|translateY\(0px\)/);
    await expect.poll(() => page.locator(".loading-older-pill").count()).toBe(0);
  });

  it("counts messages that arrive while the user reads further up, and clears the count at the bottom", async () => {
    await open();
    await atNewestPage("msg-m00300");
    const centre = await listCentre();
    await wheelSwipe(screen!.context, page, centre, [-125, -125]);
    await expect.poll(distanceFromBottom).toBeGreaterThan(200);
    const before = await restingScrollTop();

    await page.evaluate(() => window.__chat?.push(301));
    await page.waitForSelector(".scroll-bottom-btn.has-new");
    expect(await page.locator(".new-msg-label").textContent()).toBe("1 new messages ↓");
    expect((await metrics()).scrollTop).toBeCloseTo(before, 0);

    await page.evaluate(() => window.__chat?.push(302));
    await expect.poll(() => page.locator(".new-msg-label").textContent()).toBe("2 new messages ↓");

    await wheelSwipe(screen!.context, page, centre, Array(6).fill(120));
    await expect.poll(() => page.locator(".scroll-bottom-btn").count()).toBe(0);
    // At the bottom again, the list follows the next message.
    await page.evaluate(() => window.__chat?.push(303));
    await page.waitForSelector("#msg-m00303");
    await expect.poll(distanceFromBottom).toBeLessThanOrEqual(1);
    expect(await page.locator(".scroll-bottom-btn.has-new").count()).toBe(0);
  });

  it("jumps to a quoted message that is not loaded, and the button brings back the newest page", async () => {
    await open({ quote: "40" });
    await atNewestPage("msg-m00300");
    await page.click("#msg-m00300 .message-reply-quote");
    await page.waitForSelector("#msg-m00040.highlight-jump");
    expect(await calls("getMessages")).toContainEqual(expect.objectContaining({ around: "m00040" }));
    await expect
      .poll(async () => {
        const box = await page.$eval("#msg-m00040", (row) => {
          const list = row.closest(".chat-messages")?.getBoundingClientRect();
          const own = row.getBoundingClientRect();
          return list === undefined ? Infinity : own.top + own.height / 2 - (list.top + list.height / 2);
        });
        return Math.abs(box);
      })
      .toBeLessThan(40);
    expect(await page.locator("#msg-m00300").count()).toBe(0);
    await page.waitForSelector(".scroll-bottom-btn");

    const plainBefore = (await calls("getMessages")).filter((params) => Object.keys(params).length === 2).length;
    await page.click(".scroll-bottom-btn");
    await page.waitForSelector("#msg-m00300");
    await expect.poll(distanceFromBottom).toBeLessThanOrEqual(1);
    const plainAfter = (await calls("getMessages")).filter((params) => Object.keys(params).length === 2).length;
    expect(plainAfter).toBe(plainBefore + 1);
    await expect.poll(() => page.locator(".scroll-bottom-btn").count()).toBe(0);
  });

  it("opens the profile of a sender whose avatar is clicked", async () => {
    await open({ count: "20" });
    await atNewestPage("msg-m00020");
    await page.locator(".message-avatar.clickable").last().click();
    expect(await page.locator(".user-profile-name").textContent()).toBe("Bob");
  });

  it("logged no errors", () => {
    expect([...errors, ...(screen?.errors ?? [])]).toEqual([]);
  });
});
