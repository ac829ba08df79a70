// Conversation view benchmark of the real program (run by
// bench/conversation_program.sh), in one run of the program against the
// stand-ins. Every figure is printed beside a baseline measured in the same
// run; nothing is asserted.
//
//   open     a click on a channel whose newest page is in the local cache
//            (two channels of 60 messages, opened once before) to its first
//            rows painted, against a click in the same page whose handler
//            puts 50 static rows of the same markup (copied from the list)
//            over the chat body. Target: at most 100 ms.
//   append   a message.new (sent as Bob through the control API) to its row
//            painted at the bottom of the list;
//   scroll   the list scrolled by a step (a wheel event, then the offset)
//            to the end of the last frame in which the list changed;
//            both in a channel of 10,000 messages with its newest page
//            loaded (50) and again after paging back through all of it
//            (10,000 loaded). Target: 10,000 costs at most 2x 50.
//   memory   PSS of the program and all its processes, read after an idle
//            pause (and again some seconds later, once the engine's own
//            garbage collection has had its chance) with the newest page and
//            after paging back. Target: at most 1.25x (the later reading). A third reading after reopening the channel
//            (newest page again) shows what is given back.
// "Painted" and the figures' parts are described in conversationProbe.ts.
// Each "longest frame" is the longest gap between two frames from the
// change to painted: the main thread's longest stall within the step.
import { afterAll, beforeAll, it } from "vitest";

import { addHistoryChannel, SEED, startStandins, type Standins } from "../../standin/index.ts";
import { localRunOptions } from "../../standin/options.ts";
import { signInThroughBrowser, waitForChannels } from "../harness/appShell.js";
import { waitForBridge } from "../harness/bridge.js";
import { installTestBrowser } from "../harness/browser.js";
import { sleep, waitFor } from "../harness/wait.js";
import type { WebDriverSession } from "../harness/webdriver.js";
import { useTestSession } from "../harness/vitest.js";
import { type ClickPainted, ConversationProbe, type ListState, type ScrollPainted } from "./conversationProbe.js";
import { describeMemory, memoryOf, type MemorySplit } from "./processMemory.js";

const session = useTestSession();
const RUNS = Number(process.env.RUNS ?? 10);
const STEPS = Number(process.env.STEPS ?? 12);
const IDLE_MS = Number(process.env.IDLE_SECONDS ?? 3) * 1000;
// A second reading this much later: the engine collects garbage on its own timers, so the first may still hold it.
const SETTLE_MS = Number(process.env.SETTLE_SECONDS ?? 12) * 1000;
const HISTORY = Number(process.env.HISTORY ?? 10_000);
const CACHED_SIZE = 60;
const STEP_PX = 200;
const OPEN_TARGET_MS = 100;
const COST_TARGET = 2;
const MEMORY_TARGET = 1.25;
// The view's own settle loop after a new message at the bottom runs 1,200 ms.
const BETWEEN_APPENDS_MS = 1_500;

let standins: Standins;
let driven: WebDriverSession;
let probe: ConversationProbe;
let big = "";
let cached: string[] = [];

const now = () => performance.timeOrigin + performance.now();
const itemSelector = (channelId: string) => `.channel-list .channel-item[data-channel-id="${channelId}"]`;
const idsOf = (channelId: string) => (standins.world.channelMessages.get(channelId) ?? []).map((m) => m.id);
const newestIds = (channelId: string, count = 50) => idsOf(channelId).slice(-count);

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(SEED.users.alice);
  standins = await startStandins({ ...options, ports });
  big = addHistoryChannel(standins.world, HISTORY);
  cached = [addHistoryChannel(standins.world, CACHED_SIZE), addHistoryChannel(standins.world, CACHED_SIZE)];
  installTestBrowser(session().home);
  driven = await session().openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  const wanted = [big, ...cached];
  await waitForChannels(driven, (rows) => wanted.every((id) => rows.some((row) => row.id === id)), "the channels");
  probe = new ConversationProbe(driven);
  await probe.install();
}, 180_000);

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await standins?.stop();
});

// --- figures ---

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  if (sorted.length === 0) return NaN;
  return sorted.length % 2 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

const mean = (values: number[]) => values.reduce((sum, v) => sum + v, 0) / values.length;
const ms = (value: number) => (Number.isFinite(value) ? value.toFixed(1) : "-");

interface Series {
  cost: number[];
  frame: number[];
}

const emptySeries = (): Series => ({ cost: [], frame: [] });

function summary(series: Series): string {
  return (
    `median ${ms(median(series.cost))} ms, mean ${ms(mean(series.cost))} ms, ` +
    `longest frame median ${ms(median(series.frame))} ms (n=${series.cost.length})`
  );
}

function verdict(ratio: number, target: number): string {
  if (!Number.isFinite(ratio)) return "n/a";
  return `${ratio.toFixed(2)}x (${ratio <= target ? "within" : "above"} the ${target}x target)`;
}

function pssOfProgram(): MemorySplit {
  const [program] = session().programProcesses();
  if (program === undefined) throw new Error("the program is not running");
  return memoryOf(program.pid);
}

interface Readings {
  early: MemorySplit;
  settled: MemorySplit;
}

async function idleMemory(): Promise<Readings> {
  await sleep(IDLE_MS);
  const early = pssOfProgram();
  await sleep(SETTLE_MS);
  return { early, settled: pssOfProgram() };
}

async function state(): Promise<ListState> {
  const shown = await probe.listState();
  if (shown === null) throw new Error("no message list shown");
  return shown;
}

const distanceFromBottom = (s: ListState) => s.height - s.client - s.top;

/** Opens the channel by a click and waits until its newest row is shown at the bottom. */
async function openChannel(channelId: string): Promise<ClickPainted> {
  const newest = newestIds(channelId, 1);
  const painted = await probe.click(itemSelector(channelId), newestIds(channelId));
  await waitFor(
    async () => {
      const s = await probe.listState();
      return s !== null && s.last === `msg-${newest[0] ?? ""}` && distanceFromBottom(s) <= 2;
    },
    { timeoutMs: 30_000, intervalMs: 50, what: "the newest row at the bottom" },
  );
  return painted;
}

// --- open a cached channel ---

interface OpenFigures {
  click: Series;
  /** Milliseconds from the click, per click: where the time of a click goes. */
  parts: Record<OpenPart, number[]>;
  staticRows: Series;
  /** Clicks painted before the server's newest page for the channel left the stand-in. */
  beforeServer: number;
  distinctRows: number;
  /** The cache page's read alone (ms), and the rows it found. */
  cacheReads: { ms: number; rows: number }[];
}

const OPEN_PARTS = {
  handled: "click handlers returned",
  deletions: "deletion sync answered by the stand-in",
  committed: "first rows in the page (task ended)",
  serverPage: "newest server page answered by the stand-in",
  painted: "first rows painted",
} as const;
type OpenPart = keyof typeof OPEN_PARTS;

/** When the stand-in answered the method for the channel (ms since the epoch), if it did. */
function answeredAt(method: string, channelId: string, afterSeq: number): number | null {
  const answer = standins.control
    .readLog(afterSeq)
    .find(
      (entry) =>
        entry.kind === "rpc" &&
        entry.name === method &&
        (entry.detail?.params as Record<string, unknown> | undefined)?.channel_id === channelId,
    );
  return answer === undefined ? null : Date.parse(answer.at);
}

function noteParts(parts: OpenFigures["parts"], click: ClickPainted, channelId: string, seq: number): void {
  const start = click.start ?? 0;
  const put = (part: OpenPart, at: number | null | undefined) => {
    if (at !== null && at !== undefined) parts[part].push(at - start);
  };
  put("handled", click.handled);
  put("committed", click.committed);
  put("deletions", answeredAt("getDeletedMessages", channelId, seq));
  put("serverPage", answeredAt("getMessages", channelId, seq));
  put("painted", click.painted);
}

async function measureOpen(): Promise<OpenFigures> {
  // Opened once each: their newest pages are now in the cache, and the page has drawn rows before.
  for (const channelId of [...cached, ...cached]) {
    await openChannel(channelId);
    await sleep(500);
  }
  const markup = await probe.rowMarkup(50);
  if (markup === null) throw new Error("no rows to copy for the static baseline");
  const figures: OpenFigures = {
    click: emptySeries(),
    parts: Object.fromEntries(Object.keys(OPEN_PARTS).map((part) => [part, []])) as unknown as OpenFigures["parts"],
    staticRows: emptySeries(),
    beforeServer: 0,
    distinctRows: markup.distinct,
    cacheReads: [],
  };
  for (let run = 0; run <= RUNS; run++) {
    for (const channelId of cached) {
      const seq = standins.control.readLog().at(-1)?.seq ?? 0;
      const click = await openChannel(channelId);
      await sleep(600);
      const baseline = await probe.staticClick(markup.html);
      await sleep(300);
      const read = await probe.cacheRead(channelId);
      if (run > 0) figures.cacheReads.push(read);
      await sleep(200);
      if (run === 0 || click.painted === null || baseline.painted === null) continue; // warm-up
      figures.click.cost.push(click.painted - (click.start ?? 0));
      figures.click.frame.push(click.longestFrame);
      figures.staticRows.cost.push(baseline.painted - (baseline.start ?? 0));
      figures.staticRows.frame.push(baseline.longestFrame);
      const server = answeredAt("getMessages", channelId, seq);
      if (server === null || click.painted < server) figures.beforeServer += 1;
      noteParts(figures.parts, click, channelId, seq);
    }
  }
  return figures;
}

// --- append and scroll in the long channel ---

let appended = 0;

async function measureAppends(into: Series, count: number): Promise<void> {
  for (let i = 0; i < count; i++) {
    appended += 1;
    const marker = `bench append ${appended} ${Math.random().toString(36).slice(2, 10)}`;
    const painted = await probe.watchText(marker);
    const start = now();
    standins.control.sendMessage(big, SEED.users.bob, marker);
    const out = await painted();
    if (out.painted !== null) {
      into.cost.push(out.painted - start);
      into.frame.push(out.longestFrame);
    }
    await sleep(BETWEEN_APPENDS_MS);
  }
}

/** Steps up and down around the current offset, never into the older-page trigger zone. */
async function measureScrolls(into: Series, count: number, notes: string[]): Promise<void> {
  const s = await state();
  const floor = Math.max(800, 2 * s.client) + 40;
  const ceiling = s.height - s.client;
  const room = ceiling - floor;
  const step = Math.min(STEP_PX, Math.floor(room / 3));
  if (step < 40) {
    notes.push(`no room for scroll steps above the older-page trigger (height ${s.height}, visible ${s.client})`);
    return;
  }
  // Start in the middle of the room so that both directions have space.
  if (s.top < floor + step || s.top > ceiling - step) await probe.setScrollTop(Math.round(floor + room / 2));
  await sleep(400);
  let unsettled = 0;
  for (let i = 0; i < count + 2; i++) {
    const delta = i % 4 < 2 ? -step : step;
    const out: ScrollPainted = await probe.scrollStep(delta);
    await sleep(150);
    if (i < 2 || out.painted === null || out.start === undefined) continue; // warm-up
    if (!out.settled) unsettled += 1;
    into.cost.push(out.painted - out.start);
    into.frame.push(out.longestFrame);
  }
  if (unsettled > 0) notes.push(`${unsettled} scroll steps still changing the list after 90 frames`);
}

async function toBottom(): Promise<void> {
  await waitFor(
    async () => {
      const s = await state();
      if (distanceFromBottom(s) <= 2) return true;
      await probe.setScrollTop(s.height);
      return false;
    },
    { timeoutMs: 30_000, intervalMs: 150, what: "the list at the bottom" },
  );
  await sleep(1_300);
}

interface PagingFigures {
  /** Older pages the view asked the stand-in for. */
  pages: number;
  ms: number;
}

/** Scrolls to the top again and again until the oldest message is the top row. */
async function pageBackToStart(): Promise<PagingFigures> {
  const ids = idsOf(big);
  const first = `msg-${ids[0] ?? ""}`;
  const seq = standins.control.readLog().at(-1)?.seq ?? 0;
  const started = Date.now();
  let lastTop = "";
  let lastProgress = Date.now();
  let reported = 0;
  for (;;) {
    await probe.reachTop();
    await sleep(40);
    const s = await state();
    if (s.first !== null && s.first !== lastTop) {
      lastTop = s.first;
      lastProgress = Date.now();
      const loaded = ids.length - ids.indexOf(s.first.slice("msg-".length));
      if (loaded - reported >= 2_000) {
        reported = loaded;
        console.log(`paging back: ${loaded} of ${ids.length} loaded, ${s.rows} rows in the DOM`);
      }
    }
    if (s.first === first) break;
    if (Date.now() - lastProgress > 30_000) throw new Error(`paging back stalled at ${s.first ?? "nothing"}`);
  }
  const took = Date.now() - started;
  const pages = standins.control.readLog(seq).filter((entry) => {
    const params = entry.detail?.params as Record<string, unknown> | undefined;
    return entry.kind === "rpc" && entry.name === "getMessages" && params?.channel_id === big && "before" in params;
  }).length;
  return { pages, ms: took };
}

it("prints the conversation view figures", async () => {
  const lines = [
    `Conversation view benchmark: program ${process.env.HALVOREN_BINARY ?? "build/src/halvoren"}`,
    `  ${RUNS} clicks per channel, ${STEPS} appends and scroll steps per phase, history of ${HISTORY}, memory after ${IDLE_MS / 1000} s idle`,
  ];
  const notes: string[] = [];

  const open = await measureOpen();
  console.log(`open: click ${summary(open.click)}; static ${summary(open.staticRows)}`);

  await openChannel(big);
  await sleep(1_500);
  const phases = {
    newest: { append: emptySeries(), scroll: emptySeries() },
    paged: { append: emptySeries(), scroll: emptySeries() },
    reopened: { append: emptySeries(), scroll: emptySeries() },
  };
  await measureAppends(emptySeries(), 2); // warm-up
  await measureAppends(phases.newest.append, STEPS);
  await measureScrolls(phases.newest.scroll, STEPS, notes);
  await toBottom();
  const newestState = await state();
  const memoryNewest = await idleMemory();
  console.log(`newest page: ${describeMemory(memoryNewest.settled)}`);

  const paging = await pageBackToStart();
  const pagedState = await state();
  const memoryPaged = await idleMemory();
  console.log(`paged back: ${paging.pages} pages in ${paging.ms} ms; ${describeMemory(memoryPaged.settled)}`);
  await probe.setScrollTop(Math.round(pagedState.height / 2));
  await sleep(800);
  await measureScrolls(phases.paged.scroll, STEPS, notes);
  await toBottom();
  await measureAppends(phases.paged.append, STEPS);
  const pagedEndState = await state();

  const other = cached[0] ?? "";
  await openChannel(other);
  await sleep(500);
  await openChannel(big);
  await sleep(1_500);
  await measureAppends(phases.reopened.append, STEPS);
  await measureScrolls(phases.reopened.scroll, STEPS, notes);
  await toBottom();
  const reopenedState = await state();
  const memoryReopened = await idleMemory();

  lines.push("");
  lines.push(
    `open a cached channel (${open.click.cost.length} clicks; static rows copied from ${open.distinctRows} shown rows)`,
  );
  lines.push(`  click to first rows painted   ${summary(open.click)}`);
  lines.push(`  baseline: 50 static rows      ${summary(open.staticRows)}`);
  lines.push(
    `  painted before the server's newest page left the stand-in: ${open.beforeServer} of ${open.click.cost.length}`,
  );
  lines.push("  median time from the click (ms; stand-in times to the millisecond):");
  for (const [part, label] of Object.entries(OPEN_PARTS)) {
    const values = open.parts[part as OpenPart];
    lines.push(`    ${label.padEnd(46)} ${ms(median(values)).padStart(7)}  (n=${values.length})`);
  }
  lines.push(
    `  the cache page's read alone (same query, same bridge): median ${ms(median(open.cacheReads.map((r) => r.ms)))} ms, ` +
      `rows found ${[...new Set(open.cacheReads.map((r) => r.rows))].join("/")}`,
  );
  const openMedian = median(open.click.cost);
  lines.push(
    `  click to first rows: ${ms(openMedian)} ms (${openMedian <= OPEN_TARGET_MS ? "within" : "above"} the ${OPEN_TARGET_MS} ms target), ` +
      `${ms(openMedian - median(open.staticRows.cost))} ms above the static baseline`,
  );

  lines.push("");
  lines.push(`channel of ${HISTORY} messages`);
  const describeState = (s: ListState) =>
    `${s.rows} rows in the DOM, ${s.nodes} elements in the document, scroll height ${s.height} px`;
  lines.push(`  newest page:  ${describeState(newestState)}`);
  lines.push(
    `  paged back:   ${describeState(pagedState)}; ${paging.pages} pages in ${(paging.ms / 1000).toFixed(1)} s`,
  );
  lines.push(`  after appends: ${describeState(pagedEndState)}`);
  lines.push(`  reopened:     ${describeState(reopenedState)}`);
  for (const [name, phase] of Object.entries(phases)) {
    lines.push(`  ${name.padEnd(9)} append: ${summary(phase.append)}`);
    lines.push(`  ${name.padEnd(9)} scroll: ${summary(phase.scroll)}`);
  }
  for (const figure of ["append", "scroll"] as const) {
    const base = median(phases.newest[figure].cost);
    lines.push(
      `  ${figure} with ${HISTORY} / with the newest page: ${verdict(median(phases.paged[figure].cost) / base, COST_TARGET)}` +
        `; reopened / newest ${verdict(median(phases.reopened[figure].cost) / base, COST_TARGET)}`,
    );
  }

  lines.push("");
  lines.push("memory (PSS of all the program's processes, in MB, split by process and kind of mapping)");
  const readings = { "newest page": memoryNewest, "paged back": memoryPaged, reopened: memoryReopened };
  for (const [name, reading] of Object.entries(readings)) {
    lines.push(`  ${name.padEnd(12)} after ${IDLE_MS / 1000} s  ${describeMemory(reading.early)}`);
    lines.push(`  ${name.padEnd(12)} after ${(IDLE_MS + SETTLE_MS) / 1000} s ${describeMemory(reading.settled)}`);
  }
  lines.push(
    `  paged back / newest page: ${verdict(memoryPaged.settled.pss / memoryNewest.settled.pss, MEMORY_TARGET)} ` +
      `after ${(IDLE_MS + SETTLE_MS) / 1000} s; ${(memoryPaged.early.pss / memoryNewest.early.pss).toFixed(2)}x after ${IDLE_MS / 1000} s`,
  );
  lines.push(`  reopened / newest page:   ${(memoryReopened.settled.pss / memoryNewest.settled.pss).toFixed(2)}x`);
  if (notes.length > 0) lines.push("", ...notes.map((note) => `note: ${note}`));
  console.log(lines.join("\n"));
});
