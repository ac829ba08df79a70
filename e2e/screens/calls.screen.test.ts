// A video call between two pages in Chromium (fake camera and microphone)
// through the stand-in's relay: alice calls, bob's screen rings and he
// accepts, each sees the other's moving picture and the running duration,
// alice turns her camera off and bob sees that, she drags her minimised
// tile to a corner, hangs up, and both screens close. A declined call
// shows "Declined" to the caller.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium([
  "--use-fake-ui-for-media-stream",
  "--use-fake-device-for-media-stream",
  "--allow-loopback-in-peer-connection",
]);
let standins: Standins;

beforeAll(async () => {
  standins = await startStandins();
});

afterAll(async () => {
  await standins.stop();
});

const WAIT = { timeout: 20_000 };

async function openCaller(id: string, name: string): Promise<OpenScreen> {
  const token = await accessTokenFor(standins, id);
  const screen = await openScreen(browser(), "calls", {
    shell: false,
    query: { ws: standins.urls.ws, storage: standins.urls.storage, token, me: id, name },
  });
  await screen.page.waitForFunction(() => window.__screen.log.includes("status:connected"), undefined, WAIT);
  return screen;
}

function partText(page: Page, part: string): Promise<string | null> {
  return page.evaluate((name) => document.querySelector(`[data-part="${name}"]`)?.textContent ?? null, part);
}

function shown(page: Page, part: string): Promise<boolean> {
  return page.evaluate((name) => document.querySelector(`[data-part="${name}"]`) !== null, part);
}

/** A cheap fingerprint of what a canvas shows, and whether any of it is not black. */
function pictureSample(page: Page, part: string): Promise<{ sum: number; lit: boolean } | null> {
  return page.evaluate((name) => {
    const canvas = document.querySelector<HTMLCanvasElement>(`canvas[data-part="${name}"]`);
    if (canvas === null || canvas.width === 0 || canvas.height === 0) return null;
    const data = canvas.getContext("2d")?.getImageData(0, 0, canvas.width, canvas.height).data ?? [];
    let sum = 0;
    let lit = false;
    for (let i = 0; i < data.length; i += 36) {
      sum = (sum * 31 + data[i] + data[i + 1] * 3 + data[i + 2] * 7) % 1_000_000_007;
      if (data[i] + data[i + 1] + data[i + 2] > 60) lit = true;
    }
    return { sum, lit };
  }, part);
}

/** Clicks a call button; a mouse movement first brings back controls that faded out. */
async function press(page: Page, title: string): Promise<void> {
  await page.mouse.move(40, 40);
  await page.mouse.move(60, 60);
  await page.click(`button[title="${title}"]`);
}

async function expectMovingPicture(page: Page, part: string): Promise<void> {
  await expect.poll(async () => (await pictureSample(page, part))?.lit ?? false, WAIT).toBe(true);
  const first = await pictureSample(page, part);
  await expect.poll(async () => (await pictureSample(page, part))?.sum, WAIT).not.toBe(first?.sum);
}

function placeCall(page: Page, peer: { id: string; nickname: string }, video: boolean): Promise<void> {
  return page.evaluate(
    ([callee, withVideo]) => {
      const call = window.__screen.results.call as (peer: object, video: boolean) => void;
      call({ ...callee, avatar_url: null }, withVideo);
    },
    [peer, video] as const,
  );
}

describe("a one-to-one call between two pages", () => {
  it("rings, connects with both pictures, shows a camera turned off, minimises to a tile that snaps to a corner, and closes on both sides after a hang-up", async () => {
    const alice = await openCaller(SEED.users.alice, "Alice");
    const bob = await openCaller(SEED.users.bob, "Bob");
    try {
      await placeCall(alice.page, { id: SEED.users.bob, nickname: "Bob" }, true);
      await expect.poll(() => partText(bob.page, "status"), WAIT).toBe("Incoming Video call");
      expect(await partText(bob.page, "name")).toBe("Alice");
      expect(await partText(alice.page, "status")).toBe("Connecting...");

      await press(bob.page, "Accept");
      for (const side of [alice.page, bob.page]) {
        await expect.poll(() => partText(side, "duration"), WAIT).toMatch(/^\d\d:\d\d$/);
        await expectMovingPicture(side, "remote-picture");
        await expectMovingPicture(side, "own-picture");
      }
      expect(await partText(alice.page, "corner-info")).toMatch(/^Bob\d\d:\d\d$/);

      await press(alice.page, "Turn camera off");
      await expect.poll(() => shown(bob.page, "remote-picture"), WAIT).toBe(false);
      expect(await partText(bob.page, "name")).toBe("Alice");
      expect(await bob.page.isVisible('[data-part="top-info"] [data-part="camera-off"]')).toBe(true);
      expect(await partText(alice.page, "pip-camera-off")).toBe("A");

      // Minimised, dragged into the lower left quarter, snapped there, and restored by a click.
      await press(alice.page, "Minimize");
      const tile = alice.page.locator('[data-part="mini-tile"]');
      const box = await tile.boundingBox();
      expect(box).toMatchObject({ x: 1000 - 180 - 16, y: 16 });
      await alice.page.mouse.move(900, 100);
      await alice.page.mouse.down();
      await alice.page.mouse.move(600, 300, { steps: 5 });
      await alice.page.mouse.move(300, 500, { steps: 5 });
      await alice.page.mouse.up();
      await expect.poll(() => tile.boundingBox(), WAIT).toMatchObject({ x: 16, y: 700 - 240 - 16 });
      await tile.click();
      expect(await shown(alice.page, "mini-tile")).toBe(false);

      await press(alice.page, "End call");
      // Both sides hold "End call" for the same short while: watched together.
      await Promise.all(
        [alice.page, bob.page].map((side) => expect.poll(() => partText(side, "status"), WAIT).toBe("End call")),
      );
      for (const side of [alice.page, bob.page]) await expect.poll(() => shown(side, "call-screen"), WAIT).toBe(false);
      expect([...alice.errors, ...bob.errors]).toEqual([]);
    } finally {
      await alice.close();
      await bob.close();
    }
  });

  it("shows the caller Declined when the callee declines a voice call", async () => {
    const alice = await openCaller(SEED.users.alice, "Alice");
    const bob = await openCaller(SEED.users.bob, "Bob");
    try {
      await placeCall(alice.page, { id: SEED.users.bob, nickname: "Bob" }, false);
      await expect.poll(() => partText(bob.page, "status"), WAIT).toBe("Incoming Voice call");
      await press(bob.page, "Decline");
      await expect.poll(() => partText(alice.page, "status"), WAIT).toBe("Declined");
      for (const side of [alice.page, bob.page]) await expect.poll(() => shown(side, "call-screen"), WAIT).toBe(false);
    } finally {
      await alice.close();
      await bob.close();
    }
  });
});
