// A message's attachments in Chromium: album layouts and their "+N", file
// rows (icon colours, size lines, the save through the fake shell), the
// fitting of pictures, a picture that loads on its retry, and a cell with
// no URL that ends on its retry mark.
import type { Page, Route } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const STORAGE = "http://storage.screens.test";
const CORS = { "Access-Control-Allow-Origin": "*" };

const square = (width: number, height: number) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}"><rect width="${width}" height="${height}" fill="#3366cc"/></svg>`;
const REPORT = "%PDF-1.7 a small report";

let screen: OpenScreen;
let page: Page;
const requests: string[] = [];

/** The storage server: pictures as SVG, the report's bytes, and a first failure for "flaky". */
function storage(route: Route) {
  const path = new URL(route.request().url()).pathname;
  requests.push(path);
  if (path.endsWith("/report.pdf"))
    return route.fulfill({ headers: CORS, contentType: "application/pdf", body: REPORT });
  if (path.endsWith("/flaky.png") && requests.filter((seen) => seen === path).length === 1)
    return route.fulfill({ status: 500, headers: CORS, body: "" });
  if (path.endsWith("/unsized.png")) return route.fulfill({ contentType: "image/svg+xml", body: square(600, 600) });
  if (path.split("/").at(-1) === "") return route.fulfill({ status: 404, body: "" });
  return route.fulfill({ contentType: "image/svg+xml", body: square(40, 30) });
}

beforeAll(async () => {
  screen = await openScreen(browser(), "attachments", {
    shell: {
      answers: {
        "plugin:dialog|save": { value: "/home/me/Documents/report.pdf" },
        "plugin:fs|write_file": { value: null },
        "plugin:opener|reveal_item_in_dir": { value: null },
      },
    },
  });
  page = screen.page;
  await screen.context.route(`${STORAGE}/**`, storage);
  requests.length = 0;
  await page.reload();
  await page.waitForSelector('html[data-screen-ready="attachments"]', { state: "attached" });
  // Every picture has settled: loaded, or on its retry mark.
  await page.waitForFunction(() => document.querySelectorAll(".loading-image-spinner").length === 0);
});
afterAll(() => screen.close());

async function boxes(selector: string) {
  return page.$$eval(selector, (elements) =>
    elements.map((element) => {
      const box = element.getBoundingClientRect();
      return {
        x: Math.round(box.x),
        y: Math.round(box.y),
        width: Math.round(box.width),
        height: Math.round(box.height),
      };
    }),
  );
}

const screenLog = () => page.evaluate(() => window.__screen.log.splice(0));

describe("albums", () => {
  it("two cells sit side by side at 99 px, in a 200 px grid", async () => {
    const [first, second] = await boxes("#album-2 .album-cell");
    expect([first.width, first.height, second.width, second.height]).toEqual([99, 99, 99, 99]);
    expect(second.y).toBe(first.y);
    expect(second.x - first.x).toBe(101);
    expect((await boxes("#album-2 .album-grid"))[0].width).toBe(200);
  });

  it("three cells: one wide cell above two small ones", async () => {
    const [wide, left, right] = await boxes("#album-3 .album-cell");
    expect([wide.width, wide.height]).toEqual([200, 132]);
    expect([left.y, right.y]).toEqual([wide.y + 134, wide.y + 134]);
    expect([left.width, right.width]).toEqual([99, 99]);
  });

  it("five: four cells, the fourth reading +2, and a cell without a URL ends on its retry mark", async () => {
    expect(await page.getAttribute("#album-5 .album-grid", "data-count")).toBe("4");
    expect(await page.$$eval("#album-5 .album-more-overlay", (overlays) => overlays.map((o) => o.textContent))).toEqual(
      ["+2"],
    );
    expect(await page.$$eval("#album-5 .album-cell:nth-child(4) .album-more-overlay", (found) => found.length)).toBe(1);
    expect(await page.$$eval("#album-5 .album-cell:first-child .loading-image-error", (found) => found.length)).toBe(1);
    await page.click("#album-5 .album-cell:nth-child(2)");
    expect(await screenLog()).toEqual(["media:five2"]);
  });
});

describe("file rows", () => {
  it.each([
    ["#file-pdf", "PDF", "rgb(217, 48, 37)", "1.5 MB"],
    ["#file-gz", "GZ", "rgb(102, 119, 129)", "1023 B"],
    ["#file-keynote", "FILE", "rgb(102, 119, 129)", "1.0 KB"],
    ["#file-abc", "ABC", "rgb(102, 119, 129)", null],
  ])("%s shows %s on %s, size %s", async (row, icon, colour, size) => {
    const shown = await page.$eval(row, (element) => {
      const square = element.querySelector<HTMLElement>(".attachment-file-icon");
      return {
        icon: square?.textContent,
        colour: square === null ? null : getComputedStyle(square).backgroundColor,
        size: element.querySelector(".attachment-file-meta")?.textContent ?? null,
      };
    });
    expect(shown).toEqual({ icon, colour, size });
  });

  it("the row opens the file's information; its save button saves through the shell and shows the file", async () => {
    await page.click("#file-pdf .attachment-file-name");
    expect(await screenLog()).toEqual(["file:f1"]);
    await page.click("#file-pdf .attachment-file-action");
    await page.waitForFunction(() =>
      (window.__fakeShell?.calls ?? []).some((call) => call.cmd === "plugin:opener|reveal_item_in_dir"),
    );
    const calls = (await screen.shell!.calls()).filter((call) => /dialog|fs|opener/.test(call.cmd));
    expect(calls).toEqual([
      { cmd: "plugin:dialog|save", args: { defaultPath: "report.pdf", title: "Save file" } },
      {
        cmd: "plugin:fs|write_file",
        args: { path: "/home/me/Documents/report.pdf", options: {} },
        bytes: REPORT.length,
      },
      { cmd: "plugin:opener|reveal_item_in_dir", args: { path: "/home/me/Documents/report.pdf" } },
    ]);
    // The save's click stays with the button.
    expect(await screenLog()).toEqual([]);
    expect(await page.isEnabled("#file-pdf .attachment-file-action")).toBe(true);
  });
});

describe("pictures", () => {
  it.each([
    ["#picture-wide", 280, 140],
    ["#picture-small", 100, 100],
    // 600 x 600 without a size in the record: the stylesheet's 280 x 300 caps it.
    ["#picture-unsized", 280, 280],
  ])("%s is drawn at %i x %i", async (picture, width, height) => {
    const [box] = await boxes(`${picture} img.attachment-image`);
    expect([box.width, box.height]).toEqual([width, height]);
  });

  it("a picture whose first request failed loads on its retry, without opening it", async () => {
    const flaky = "#picture-flaky";
    expect(await page.$$eval(`${flaky} .loading-image-error`, (found) => found.map((f) => f.textContent))).toEqual([
      "↻",
    ]);
    await page.click(`${flaky} .loading-image-error`);
    await page.waitForFunction((selector) => {
      const image = document.querySelector<HTMLImageElement>(`${selector} img`);
      return image !== null && image.complete && image.naturalWidth > 0 && image.style.visibility === "";
    }, flaky);
    expect(requests.filter((path) => path.endsWith("/flaky.png"))).toHaveLength(2);
    expect(await page.$$eval(`${flaky} .loading-image-overlay`, (found) => found.length)).toBe(0);
    expect(await screenLog()).toEqual([]);
  });
});

describe("voice clips", () => {
  it("are pills 180 to 280 px wide showing the clip's length", async () => {
    const shown = await page.$$eval("#clips .audio-bubble", (bubbles) =>
      bubbles.map((bubble) => ({
        kind: bubble.classList.contains("mine") ? "mine" : "other",
        width: bubble.getBoundingClientRect().width,
        time: bubble.querySelector(".audio-time")?.textContent,
      })),
    );
    expect(shown.map(({ kind, time }) => [kind, time])).toEqual([
      ["mine", "0:07"],
      ["other", "0:07"],
    ]);
    for (const { width } of shown) expect(width).toBeGreaterThanOrEqual(180);
    for (const { width } of shown) expect(width).toBeLessThanOrEqual(280);
  });
});
