// Benchmark of the chats tab in Debian's Chromium, on the screen test page:
// the time from handing the list 100 or 10,000 conversations to the list
// painted, and from moving the last conversation to the top to painted.
// Each run opens a fresh page per size, which draws a short list once
// before the timed change; sizes alternate. Prints every run,
// the medians and the 10,000 / 100 ratios against the 3x target.
//
//   bench/channel_list.sh            (RUNS=7 by default)
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import type { Browser } from "playwright-core";

import type { ChangeTimes } from "../pages/screens/ChannelListScreen";

import { launchChromium } from "../harness/chromium";
import { serveDirectory } from "../harness/server";
import { buildScreensSite } from "../harness/site";

const SIZES = [100, 10_000] as const;
const TARGET = 3;

interface Figures {
  shown: ChangeTimes;
  resorted: ChangeTimes;
}

const FIGURES = ["shown", "resorted"] as const;

async function measure(browser: Browser, url: string, size: number): Promise<Figures> {
  const context = await browser.newContext({ viewport: { width: 800, height: 700 } });
  try {
    const page = await context.newPage();
    await page.goto(`${url}/?screen=channelList&count=0`);
    await page.waitForSelector('html[data-screen-ready="channelList"]', { state: "attached" });
    await page.waitForFunction(() => window.__channelList !== undefined);
    // A page that has drawn a list before, as the program has drawn the cached
    // one: the engine's first text formatting and layout are not counted.
    await page.evaluate(async () => {
      await window.__channelList.show(20);
      await window.__channelList.show(0);
    });
    const shown = await page.evaluate((size) => window.__channelList.show(size), size);
    const resorted = await page.evaluate(() => window.__channelList.moveLastToTop());
    const rows = await page.$$eval(".channel-item", (items) => items.length);
    if (rows === 0) throw new Error(`no rows painted for ${size} conversations`);
    return { shown, resorted };
  } finally {
    await context.close();
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const ms = (value: number) => value.toFixed(1).padStart(9);

const HEADER = "         conversations  shown: committed  painted   re-sorted: committed  painted  (ms)";

function line(label: string, size: number, figures: Figures): string {
  return `${label.padStart(5)} ${String(size).padStart(16)} ${ms(figures.shown.committed)} ${ms(figures.shown.painted)}   ${ms(figures.resorted.committed)} ${ms(figures.resorted.painted)}`;
}

async function main(): Promise<void> {
  const runs = Number(process.env.RUNS ?? "7");
  const work = mkdtempSync(join(tmpdir(), "halvoren-bench-channels-"));
  const site = await serveDirectory(await buildScreensSite(join(work, "site")));
  const browser = await launchChromium(join(work, "home"));
  const results = new Map<number, Figures[]>(SIZES.map((size) => [size, []]));
  try {
    // One warm-up per size, not counted: the first page pays for compiling the scripts.
    for (const size of SIZES) await measure(browser, site.url, size);
    console.log(HEADER);
    for (let run = 1; run <= runs; run++) {
      const order = run % 2 === 1 ? SIZES : [...SIZES].reverse();
      for (const size of order) {
        const figures = await measure(browser, site.url, size);
        results.get(size)?.push(figures);
        console.log(line(`#${run}`, size, figures));
      }
    }
  } finally {
    await browser.close();
    await site.close();
    rmSync(work, { recursive: true, force: true });
  }
  const medians = SIZES.map((size): Figures => {
    const all = results.get(size) ?? [];
    const of = (figure: (typeof FIGURES)[number], part: keyof ChangeTimes) => median(all.map((f) => f[figure][part]));
    return {
      shown: { committed: of("shown", "committed"), painted: of("shown", "painted") },
      resorted: { committed: of("resorted", "committed"), painted: of("resorted", "painted") },
    };
  });
  SIZES.forEach((size, i) => console.log(line("median", size, medians[i])));
  for (const figure of FIGURES) {
    const ratio = medians[1][figure].painted / medians[0][figure].painted;
    const verdict = ratio <= TARGET ? "within" : "above";
    console.log(`${figure} to painted, 10,000 / 100: ${ratio.toFixed(2)}x (${verdict} the ${TARGET}x target)`);
  }
}

await main();
