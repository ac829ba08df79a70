// Conversation pictures in Chromium: the member mosaic laid out for one,
// three and five other members, a group photo shown instead of the mosaic,
// and the official badge drawn at its two common sizes.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

// The group photo the storage server would send: an orange square.
const PHOTO =
  '<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80"><rect width="80" height="80" fill="#ff8800"/></svg>';

let screen: OpenScreen;
let page: Page;
const photoRequests: string[] = [];

beforeAll(async () => {
  screen = await openScreen(browser(), "identity");
  page = screen.page;
  await screen.context.route("http://storage.screens.test/**", (route) => {
    photoRequests.push(new URL(route.request().url()).pathname);
    return route.fulfill({ contentType: "image/svg+xml", body: PHOTO });
  });
  // Again, now that the storage server answers; only this load's errors count.
  screen.errors.length = 0;
  await page.reload();
  await page.waitForSelector('html[data-screen-ready="identity"]', { state: "attached" });
});
afterAll(() => screen.close());

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface Mosaic {
  box: Box;
  layout: string[];
  /** Each cell relative to the avatar's box, with its text and shape. */
  cells: { x: number; y: number; width: number; height: number; text: string; round: boolean }[];
  photo: { loaded: boolean; width: number } | null;
}

function mosaic(name: string): Promise<Mosaic> {
  return page.evaluate((name) => {
    const avatar = document.querySelector(`[data-case="${name}"] .channel-avatar`);
    if (avatar === null) throw new Error(`no avatar for ${name}`);
    const box = avatar.getBoundingClientRect();
    const image = avatar.querySelector<HTMLImageElement>("img.avatar-img");
    return {
      box: { x: box.x, y: box.y, width: box.width, height: box.height },
      layout: [...avatar.querySelectorAll(".group-avatar-single, .group-avatar-grid")].map((node) => node.className),
      cells: [...avatar.querySelectorAll<HTMLElement>(".group-avatar-cell")].map((cell) => {
        const rect = cell.getBoundingClientRect();
        return {
          x: Math.round(rect.x - box.x),
          y: Math.round(rect.y - box.y),
          width: Math.round(rect.width),
          height: Math.round(rect.height),
          text: cell.textContent ?? "",
          round: getComputedStyle(cell).borderRadius === "50%",
        };
      }),
      photo: image === null ? null : { loaded: image.complete && image.naturalWidth > 0, width: image.naturalWidth },
    };
  }, name);
}

// 48 px box, 2 px padding and gap: cells of 21 px at 2 and 25.
const cell = (x: number, y: number, text: string) => ({ x, y, width: 21, height: 21, text, round: true });

describe("group mosaic", () => {
  it("fills the round box with the only other member", async () => {
    const shown = await mosaic("one");
    expect(shown.box).toMatchObject({ width: 48, height: 48 });
    expect(shown.layout).toEqual(["group-avatar-single"]);
    expect(shown.cells).toEqual([{ x: 0, y: 0, width: 48, height: 48, text: "A", round: true }]);
  });

  it("puts three members in a 2 x 2 grid row by row, the fourth place empty", async () => {
    const shown = await mosaic("three");
    expect(shown.layout).toEqual(["group-avatar-grid"]);
    expect(shown.cells).toEqual([cell(2, 2, "A"), cell(25, 2, "B"), cell(2, 25, "C")]);
  });

  it("shows the first four of five members of a public channel", async () => {
    const shown = await mosaic("five");
    expect(shown.cells).toEqual([cell(2, 2, "A"), cell(25, 2, "B"), cell(2, 25, "C"), cell(25, 25, "D")]);
  });

  it("gives way to the group's photo, fetched as an 80 px thumbnail", async () => {
    await page.waitForFunction(() => {
      const image = document.querySelector<HTMLImageElement>('[data-case="photo"] img.avatar-img');
      return image !== null && image.complete;
    });
    const shown = await mosaic("photo");
    expect(shown).toMatchObject({ layout: [], cells: [], photo: { loaded: true, width: 80 } });
    expect(photoRequests).toContain("/public/w_80,h_80,c_cover,q_80,f_webp/team.png");
  });
});

describe("official badge", () => {
  it.each([
    { size: 16, edge: 19, margin: "3px" },
    { size: 40, edge: 46, margin: "2px" },
  ])("at size $size is $edge px square with a $margin left margin, and draws its shield and check", async (row) => {
    const drawn = await page.evaluate(async (size) => {
      const badge = document.querySelector<HTMLImageElement>(`[data-badge="${size}"] img.official-badge`);
      if (badge === null) throw new Error(`no badge of size ${size}`);
      await badge.decode();
      const rect = badge.getBoundingClientRect();
      // The picture at its own 116 units: sample the shield, the check and a corner.
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 116;
      const context = canvas.getContext("2d");
      if (context === null) throw new Error("no 2D context");
      context.drawImage(badge, 0, 0, 116, 116);
      // View box from -8: a unit point (u, v) is pixel (u + 8, v + 8).
      const at = (u: number, v: number) => [...context.getImageData(u + 8, v + 8, 1, 1).data];
      return {
        width: rect.width,
        height: rect.height,
        margin: getComputedStyle(badge).marginLeft,
        natural: badge.naturalWidth,
        alt: badge.alt,
        shield: at(50, 85),
        check: at(45, 64),
        corner: at(-6, -6),
      };
    }, row.size);
    expect(drawn).toMatchObject({ width: row.edge, height: row.edge, margin: row.margin, natural: 116 });
    expect(drawn.alt).toBe("Official account");
    const [r, g, b, a] = drawn.shield;
    expect(a).toBe(255);
    expect(b).toBeGreaterThan(r + 60);
    expect(b).toBeGreaterThan(g + 30);
    expect(drawn.check.slice(0, 3).every((channel) => channel > 230)).toBe(true);
    expect(drawn.corner[3]).toBe(0);
  });

  it("shows no page errors", () => {
    expect(screen.errors).toEqual([]);
  });
});
