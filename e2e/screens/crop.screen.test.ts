// The cropper in Chromium with real pointer and wheel input: the JPEG it
// produces is 800 x 800 and shows the chosen region of the picture, turned
// as chosen. The picture is a grid of coloured cells (pages/cropPicture.ts),
// so each output pixel tells which cell it came from.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { CROP_PICTURE, CROP_PICTURE_COLOURS } from "./pages/cropPicture";
import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();

type Action = { drag: [number, number] } | { wheel: number } | "rotate";

/**
 * The square of the (turned) picture the output should show, in picture
 * pixels: the view is 420 px (1000 x 700 window) and the picture's shorter
 * side fills it at zoom 1.
 */
interface Expected {
  turns: number;
  square: { x: number; y: number; side: number };
}

async function viewCentre(page: Page): Promise<{ x: number; y: number }> {
  const box = await page.locator(".crop-window").boundingBox();
  if (box === null) throw new Error("no crop window");
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function perform(page: Page, action: Action): Promise<void> {
  const centre = await viewCentre(page);
  if (action === "rotate") {
    await page.click(".crop-icon-btn");
  } else if ("drag" in action) {
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.down();
    await page.mouse.move(centre.x + action.drag[0], centre.y + action.drag[1], { steps: 8 });
    await page.mouse.up();
  } else {
    await page.mouse.move(centre.x, centre.y);
    for (let notch = 0; notch < Math.abs(action.wheel); notch++)
      await page.mouse.wheel(0, -Math.sign(action.wheel) * 100);
  }
}

/** Picture coordinates of a point of the turned picture (a clockwise quarter turn each). */
function unturn(x: number, y: number, turns: number): [number, number] {
  let [px, py] = [x, y];
  let [width, height] =
    turns % 2 === 0 ? [CROP_PICTURE.width, CROP_PICTURE.height] : [CROP_PICTURE.height, CROP_PICTURE.width];
  for (let t = 0; t < turns % 4; t++) {
    // A turned point (x', y') = (H - y, x) came from (y', H - x') with H the height before the turn.
    [px, py] = [py, width - px];
    [width, height] = [height, width];
  }
  return [px, py];
}

/** Output sample points and the cell colour each should show; points near cell edges are left out. */
function samples(expected: Expected): { x: number; y: number; colour: readonly [number, number, number] }[] {
  const points = [];
  const { cell, columns } = CROP_PICTURE;
  for (let v = 25; v < 800; v += 50) {
    for (let u = 25; u < 800; u += 50) {
      const x = expected.square.x + (u / 800) * expected.square.side;
      const y = expected.square.y + (v / 800) * expected.square.side;
      const [px, py] = unturn(x, y, expected.turns);
      const margin = 8;
      const nearEdge = (n: number) => n % cell < margin || n % cell > cell - margin;
      if (nearEdge(px) || nearEdge(py)) continue;
      points.push({
        x: u,
        y: v,
        colour: CROP_PICTURE_COLOURS[Math.floor(py / cell) * columns + Math.floor(px / cell)],
      });
    }
  }
  return points;
}

describe("Crop", () => {
  const ZOOM_9 = 1.08 ** 9;
  it.each<{ name: string; actions: Action[]; expected: Expected }>([
    {
      name: "untouched, the middle square of the landscape picture",
      actions: [],
      expected: { turns: 0, square: { x: 50, y: 0, side: 300 } },
    },
    {
      name: "dragged far right, the left edge; vertical dragging does nothing at zoom 1",
      actions: [{ drag: [300, 120] }],
      expected: { turns: 0, square: { x: 0, y: 0, side: 300 } },
    },
    {
      name: "zoomed in nine notches and dragged to the top-left corner",
      actions: [{ wheel: 9 }, { drag: [600, 600] }],
      expected: { turns: 0, square: { x: 0, y: 0, side: 300 / ZOOM_9 } },
    },
    {
      name: "turned once, the middle of the portrait picture",
      actions: ["rotate"],
      expected: { turns: 1, square: { x: 0, y: 50, side: 300 } },
    },
    {
      name: "zoomed and moved, then turned: the turn resets zoom and position",
      actions: [{ wheel: 5 }, { drag: [-200, -200] }, "rotate"],
      expected: { turns: 1, square: { x: 0, y: 50, side: 300 } },
    },
    {
      name: "turned twice and dragged far left, the right part of the upside-down picture",
      actions: ["rotate", "rotate", { drag: [0, 300] }, { drag: [-300, 0] }],
      expected: { turns: 2, square: { x: 100, y: 0, side: 300 } },
    },
  ])("$name", async ({ actions, expected }) => {
    const screen = await openScreen(browser(), "crop");
    const { page } = screen;
    try {
      await page.waitForSelector(".crop-done:not([disabled])");
      for (const action of actions) await perform(page, action);
      await page.click(".crop-done");
      await page.waitForFunction(() => window.__screen.log.includes("decoded"));
      const points = samples(expected);
      expect(points.length).toBeGreaterThan(100);
      const result = await page.evaluate((at) => {
        const { output, outputPixels } = window.__screen.results as {
          output: { type: string; width: number; height: number };
          outputPixels: Uint8ClampedArray;
        };
        return {
          output,
          colours: at.map(({ x, y }) => {
            const i = (y * output.width + x) * 4;
            return [outputPixels[i], outputPixels[i + 1], outputPixels[i + 2]];
          }),
        };
      }, points);
      expect(result.output).toEqual({ type: "image/jpeg", width: 800, height: 800 });
      const wrong = points.filter((point, i) =>
        point.colour.some((channel, c) => Math.abs(channel - result.colours[i][c]) > 40),
      );
      expect(wrong.map((point) => `${point.x},${point.y}`)).toEqual([]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("closes through onCancel when the bytes are not an image, logging the reason", async () => {
    const screen = await openScreen(browser(), "crop", { query: { bytes: "text" } });
    try {
      await screen.page.waitForFunction(() => window.__screen.log.includes("cancel"));
      expect(await screen.page.locator(".crop-overlay").count()).toBe(0);
      expect(screen.errors).toEqual([expect.stringMatching(/^\[Crop\] /)]);
    } finally {
      await screen.close();
    }
  });

  it("cancels through its cancel button, and lays out its bar in order", async () => {
    const screen = await openScreen(browser(), "crop");
    const { page } = screen;
    try {
      await page.waitForSelector(".crop-done:not([disabled])");
      const bar = await page.evaluate(() =>
        [...(document.querySelector(".crop-bar")?.children ?? [])].map((child) => [
          child.className,
          child.textContent || child.getAttribute("title"),
        ]),
      );
      expect(bar).toEqual([
        ["crop-text-btn", "Cancel"],
        ["crop-hint", "Move and zoom"],
        ["crop-icon-btn", "Rotate"],
        ["crop-text-btn crop-done", "Done"],
      ]);
      await page.keyboard.press("Escape");
      expect(await page.locator(".crop-overlay").count()).toBe(1);
      await page.click(".crop-bar .crop-text-btn:not(.crop-done)");
      expect(await page.evaluate(() => window.__screen.log)).toEqual(["cancel"]);
    } finally {
      await screen.close();
    }
  });
});
