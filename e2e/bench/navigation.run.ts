// Navigation benchmark of the real program (run by
// bench/navigation_program.sh): the sidebar with 10,000 friends and 10,000
// channels against the same sidebar with 50 of each, in one run. Each size
// is a phase of its own: a fresh desktop (X display, bus, keyring, driver,
// home), the stand-ins seeded with that many extra friends and personal
// group channels, the program signed in through the test browser. Figures
// per phase, nothing asserted:
//   tab      a click on the chats or contacts tab (coming from the settings
//            tab) to its first rows painted; beside it the longest frame in
//            the TAB_WINDOW_MS after the click and, for a tab that shows its
//            loading text, when that text went away (the server's list in).
//            Target: 10,000 within 1.5x of 50.
//   memory   PSS of the program and all its processes after the warm-up
//            round (each tab shown once) and an idle pause, read again
//            SETTLE_SECONDS later, and once more SETTLE_SECONDS after the
//            page was made to run one collection (it allocates and drops
//            small batches until a weak reference shows one ran): the
//            engine's collector lets garbage lie for long (each contacts
//            tab shown with 10,000 friends leaves tens of MB until the next
//            collection), so the idle reading depends on when it last ran.
//            Target: at most 40 MB above 50.
//   typing   the gaps between frames while a six-letter query is typed into
//            the tab's search box as real X key presses, one every 100 ms,
//            and for AFTER_TYPING_MS after the last key (the 300 ms search
//            delay and the search's outcome). A first run per tab warms the
//            box up (the input method's first keys, the search's first
//            run) and is not counted. Target: p95 within 1.2x of 50, no gap
//            over 50 ms; each run lists its gaps over LONG_GAP_MS and when
//            they ended, from the first key.
// "Painted" is described in navigationProbe.ts.
import { it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { localRunOptions } from "../../standin/options.ts";
import { signInThroughBrowser, waitForChannels } from "../harness/appShell.js";
import { waitForBridge } from "../harness/bridge.js";
import { installTestBrowser } from "../harness/browser.js";
import { runChecked } from "../harness/command.js";
import { TestSession } from "../harness/session.js";
import { sleep, waitFor } from "../harness/wait.js";
import type { WebDriverSession } from "../harness/webdriver.js";
import { mappedWindows } from "../harness/x11.js";
import { NavigationProbe, type TabPainted } from "./navigationProbe.js";
import { describeMemory, memoryOf, ROLES, type MemorySplit } from "./processMemory.js";

const RUNS = Number(process.env.RUNS ?? 10);
const TYPING_RUNS = Number(process.env.TYPING_RUNS ?? 3);
const IDLE_MS = Number(process.env.IDLE_SECONDS ?? 3) * 1000;
const SETTLE_MS = Number(process.env.SETTLE_SECONDS ?? 12) * 1000;
const SIZES = (process.env.SIZES ?? "50 10000").split(/\s+/).filter(Boolean).map(Number);
const WARMUP_ROUNDS = 1;
const TAB_WINDOW_MS = 2_500;
const KEY_DELAY_MS = 100;
const AFTER_TYPING_MS = 1_000;
// Gaps longer than two frames are listed with where they fell.
const LONG_GAP_MS = 34;
const TAB_TARGET = 1.5;
const MEMORY_TARGET_MB = 40;
const GAP_TARGET = 1.2;
const GAP_LIMIT_MS = 50;

interface TabUnderTest {
  id: "chats" | "contacts";
  /** The tab's rows, not the own row of the contacts tab. */
  rows: string;
  /** Six letters: "groups" keeps every "Group <n>" for five keys and none at the sixth. */
  query: string;
}

const TABS: TabUnderTest[] = [
  {
    id: "chats",
    rows: ".sidebar-content .channel-list .channel-item",
    query: process.env.CHATS_QUERY ?? "groups",
  },
  {
    id: "contacts",
    rows: ".sidebar-content .contact-item:not(.contact-own-row)",
    // Every "Friend <n>" matches: the filter and its sort keep the whole list.
    query: process.env.CONTACTS_QUERY ?? "friend",
  },
];
// A tab without server data to wait for: the click away from the measured tab.
const RESTING_TAB = "settings";

interface TabFigures {
  painted: number[];
  longestFrame: number[];
  loaded: number[];
  /** Clicks after which no row was painted within the window. */
  missing: number;
}

interface TypingFigures {
  gaps: number[];
  /** The longest gap of each typing run. */
  longest: number[];
  /** Runs whose box did not end up holding the query (keys lost), or why none ran. */
  notes: string[];
}

interface TypingRun {
  gaps: number[];
  /** The gaps over LONG_GAP_MS, with when they ended (ms from the first key). */
  long: { at: number; gap: number }[];
  note: string | null;
}

interface PhaseMemory {
  early: MemorySplit;
  settled: MemorySplit;
  /** After the page's collector was made to catch up. */
  collected: MemorySplit;
}

interface PhaseFigures {
  size: number;
  tabs: Record<TabUnderTest["id"], TabFigures>;
  memory: PhaseMemory | null;
  typing: Record<TabUnderTest["id"], TypingFigures>;
}

// --- statistics ---

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  if (sorted.length === 0) return NaN;
  return sorted.length % 2 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

/** Nearest-rank percentile. */
function percentile(values: readonly number[], p: number): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))] ?? NaN;
}

const ms = (value: number) => (Number.isFinite(value) ? value.toFixed(1) : "-");
const mb = (kb: number) => (kb / 1024).toFixed(1);

function ratioVerdict(value: number, base: number, target: number): string {
  const ratio = value / base;
  if (!Number.isFinite(ratio)) return "n/a";
  return `${ratio.toFixed(2)}x (${ratio <= target ? "within" : "above"} the ${target}x target)`;
}

// --- one phase ---

class Phase {
  private constructor(
    readonly size: number,
    readonly session: TestSession,
    readonly standins: Standins,
    readonly driven: WebDriverSession,
    readonly probe: NavigationProbe,
  ) {}

  static async open(size: number): Promise<Phase> {
    const session = await TestSession.start();
    let standins: Standins | null = null;
    try {
      const { ports, ...options } = localRunOptions(SEED.users.alice);
      standins = await startStandins({ ...options, ports, extraFriends: size, extraChannels: size });
      installTestBrowser(session.home);
      const driven = await session.openProgram();
      await waitForBridge(driven);
      await signInThroughBrowser(driven);
      // The newest of the added channels is on top once the server's list is in.
      await waitForChannels(
        driven,
        (rows) => rows.some((row) => row.name === `Group ${size}`),
        "the channels",
        120_000,
      );
      const probe = new NavigationProbe(driven);
      await probe.install();
      return new Phase(size, session, standins, driven, probe);
    } catch (error) {
      await standins?.stop();
      await session.stop().catch(() => undefined);
      throw error;
    }
  }

  async close(): Promise<void> {
    try {
      await this.session.closeProgram(this.driven);
    } finally {
      await this.standins.stop();
      await this.session.stop();
    }
  }

  pss(): MemorySplit {
    const [program] = this.session.programProcesses();
    if (program === undefined) throw new Error("the program is not running");
    return memoryOf(program.pid);
  }

  async rest(): Promise<void> {
    await this.probe.clickTab(RESTING_TAB, ".sidebar-content *", 300);
  }

  async measureTab(tab: TabUnderTest): Promise<TabPainted> {
    await this.rest();
    return this.probe.clickTab(tab.id, tab.rows, TAB_WINDOW_MS);
  }

  /** The main window under its signed-in title, focused for the X keyboard. */
  async focusWindow(): Promise<void> {
    const [window] = await waitFor(
      async () => {
        const found = await mappedWindows(this.session.env, "^Halvoren");
        return found.length > 0 ? found : null;
      },
      { timeoutMs: 10_000, what: "the main window" },
    );
    await runChecked("xdotool", ["windowfocus", "--sync", String(window?.id)], this.session.env);
  }

  /** One typing run on a freshly shown tab (the box starts empty); the frame gaps, or why none. */
  async typeQuery(tab: TabUnderTest): Promise<TypingRun> {
    await this.measureTab(tab);
    await this.focusWindow();
    if (!(await this.probe.focusSearch())) return { gaps: [], long: [], note: `the ${tab.id} tab shows no search box` };
    const token = await this.probe.startFrames();
    await sleep(100);
    const typingStart = Date.now();
    await runChecked("xdotool", ["type", "--delay", String(KEY_DELAY_MS), tab.query], this.session.env);
    await sleep(AFTER_TYPING_MS);
    const frames = await this.probe.stopFrames(token);
    const gaps = frames.slice(1).map((at, i) => at - (frames[i] ?? at));
    // Where the long ones fell: the end of the gap, from the first key.
    const long = frames
      .slice(1)
      .map((at, i) => ({ at: at - typingStart, gap: gaps[i] ?? 0 }))
      .filter(({ gap }) => gap > LONG_GAP_MS);
    const typed = await this.probe.searchText();
    return { gaps, long, note: typed === tab.query ? null : `the box held ${JSON.stringify(typed)} after typing` };
  }
}

/**
 * After the warm-up round (each tab shown once, the chats tab last): the
 * idle readings, then one after the page's collector was made to catch up.
 */
async function readMemory(phase: Phase, size: number, log: (line: string) => void): Promise<PhaseMemory> {
  await phase.measureTab(TABS[0] ?? { id: "chats", rows: "", query: "" });
  await sleep(IDLE_MS);
  const early = phase.pss();
  await sleep(SETTLE_MS);
  const settled = phase.pss();
  const collection = await phase.probe.collectGarbage();
  // The engine gives the pages of a collection back on a timer of its own.
  await sleep(SETTLE_MS);
  const collected = phase.pss();
  log(
    `  ${size} memory: ${describeMemory(settled)}; collected (after ${collection.batches} batches, ` +
      `${collection.ms.toFixed(0)} ms): ${describeMemory(collected)}`,
  );
  return { early, settled, collected };
}

async function runPhase(size: number, log: (line: string) => void): Promise<PhaseFigures> {
  const emptyTab = (): TabFigures => ({ painted: [], longestFrame: [], loaded: [], missing: 0 });
  const emptyTyping = (): TypingFigures => ({ gaps: [], longest: [], notes: [] });
  const figures: PhaseFigures = {
    size,
    tabs: { chats: emptyTab(), contacts: emptyTab() },
    memory: null,
    typing: { chats: emptyTyping(), contacts: emptyTyping() },
  };
  const opened = Date.now();
  const phase = await Phase.open(size);
  log(`phase ${size}: signed in with the channels shown after ${((Date.now() - opened) / 1000).toFixed(1)} s`);
  try {
    for (let run = 1 - WARMUP_ROUNDS; run <= RUNS; run++) {
      if (run === 1) figures.memory = await readMemory(phase, size, log);
      for (const tab of TABS) {
        const click = await phase.measureTab(tab);
        const painted = click.painted === null ? null : click.painted - click.start;
        const loaded = click.loadingGone === null ? null : click.loadingGone - click.start;
        const line =
          `  ${size} ${tab.id.padEnd(8)} run ${run}: painted ${painted === null ? "none" : ms(painted)} ms, ` +
          `longest frame ${ms(click.longestFrame)} ms` +
          (click.sawLoading ? `, loading text gone ${loaded === null ? "not yet" : `${ms(loaded)} ms`}` : "");
        if (run < 1) {
          log(`${line} (warm-up, not counted)`);
          continue;
        }
        log(line);
        const tabFigures = figures.tabs[tab.id];
        if (painted === null) tabFigures.missing++;
        else tabFigures.painted.push(painted);
        tabFigures.longestFrame.push(click.longestFrame);
        if (loaded !== null) tabFigures.loaded.push(loaded);
      }
    }
    for (const tab of TABS) {
      for (let run = 1 - WARMUP_ROUNDS; run <= TYPING_RUNS; run++) {
        const { gaps, long, note } = await phase.typeQuery(tab);
        const typing = figures.typing[tab.id];
        if (note !== null) typing.notes.push(note);
        if (gaps.length === 0) break;
        if (run >= 1) {
          typing.gaps.push(...gaps);
          typing.longest.push(Math.max(...gaps));
        }
        log(
          `  ${size} ${tab.id.padEnd(8)} typing "${tab.query}" run ${run}${run < 1 ? " (warm-up, not counted)" : ""}: ${gaps.length} frames, ` +
            `p95 ${ms(percentile(gaps, 95))} ms, longest ${ms(Math.max(...gaps))} ms${note === null ? "" : ` (${note})`}` +
            (long.length > 0
              ? `; over ${LONG_GAP_MS} ms: ${long.map(({ at, gap }) => `${ms(gap)} at +${at.toFixed(0)}`).join(", ")}`
              : ""),
        );
      }
    }
  } finally {
    await phase.close();
  }
  return figures;
}

// --- the report ---

function report(phases: PhaseFigures[]): string[] {
  const lines: string[] = [];
  const base = phases.find((phase) => phase.size === Math.min(...SIZES));
  const big = phases.find((phase) => phase.size === Math.max(...SIZES));
  lines.push("tab click to rows painted (ms; median, then longest frame in the 2.5 s after the click)");
  for (const phase of phases) {
    for (const tab of TABS) {
      const f = phase.tabs[tab.id];
      lines.push(
        `  ${String(phase.size).padStart(6)} ${tab.id.padEnd(8)} painted median ${ms(median(f.painted))}, ` +
          `p90 ${ms(percentile(f.painted, 90))} (n=${f.painted.length}${f.missing > 0 ? `, ${f.missing} never painted` : ""}); ` +
          `longest frame median ${ms(median(f.longestFrame))}` +
          (f.loaded.length > 0 ? `; loading text gone median ${ms(median(f.loaded))}` : ""),
      );
    }
  }
  lines.push("memory (PSS of all the program's processes after each tab was shown once and an idle pause)");
  for (const phase of phases) {
    if (phase.memory === null) continue;
    const size = String(phase.size).padStart(6);
    lines.push(`  ${size} after ${IDLE_MS / 1000} s  ${describeMemory(phase.memory.early)}`);
    lines.push(`  ${size} after ${(IDLE_MS + SETTLE_MS) / 1000} s ${describeMemory(phase.memory.settled)}`);
    lines.push(`  ${size} collected ${describeMemory(phase.memory.collected)}`);
  }
  lines.push(`frame gaps while typing one key per ${KEY_DELAY_MS} ms and ${AFTER_TYPING_MS} ms after (ms)`);
  for (const phase of phases) {
    for (const tab of TABS) {
      const t = phase.typing[tab.id];
      const notes = t.notes.length > 0 ? ` [${[...new Set(t.notes)].join("; ")}]` : "";
      lines.push(
        `  ${String(phase.size).padStart(6)} ${tab.id.padEnd(8)} "${tab.query}": p50 ${ms(percentile(t.gaps, 50))}, ` +
          `p95 ${ms(percentile(t.gaps, 95))}, p99 ${ms(percentile(t.gaps, 99))}, longest ${ms(Math.max(...t.gaps))} ` +
          `(${t.gaps.length} gaps in ${t.longest.length} runs)${notes}`,
      );
    }
  }
  if (base === undefined || big === undefined || base === big) return lines;
  lines.push("");
  lines.push(`${big.size} / ${base.size}`);
  for (const tab of TABS) {
    lines.push(
      `  ${tab.id.padEnd(8)} tab painted ${ratioVerdict(median(big.tabs[tab.id].painted), median(base.tabs[tab.id].painted), TAB_TARGET)}`,
    );
  }
  if (big.memory !== null && base.memory !== null) {
    const beyond = (reading: keyof PhaseMemory, label: string) => {
      const extra = (big.memory?.[reading].pss ?? NaN) - (base.memory?.[reading].pss ?? NaN);
      const verdict = extra / 1024 <= MEMORY_TARGET_MB ? "within" : "above";
      const roles = ROLES.map((role) => {
        const part = (big.memory?.[reading].byRole[role].pss ?? 0) - (base.memory?.[reading].byRole[role].pss ?? 0);
        return `${role} ${part >= 0 ? "+" : ""}${mb(part)}`;
      }).join(", ");
      lines.push(
        `  memory   ${label}: ${extra >= 0 ? "+" : ""}${mb(extra)} MB (${verdict} the +${MEMORY_TARGET_MB} MB target; ${roles})`,
      );
    };
    beyond("settled", `after ${(IDLE_MS + SETTLE_MS) / 1000} s idle`);
    beyond("collected", "collected");
  }
  for (const tab of TABS) {
    const bigGaps = big.typing[tab.id].gaps;
    const baseGaps = base.typing[tab.id].gaps;
    if (bigGaps.length === 0 || baseGaps.length === 0) {
      lines.push(`  ${tab.id.padEnd(8)} typing n/a (no frames recorded)`);
      continue;
    }
    const longest = Math.max(...bigGaps);
    lines.push(
      `  ${tab.id.padEnd(8)} typing p95 ${ratioVerdict(percentile(bigGaps, 95), percentile(baseGaps, 95), GAP_TARGET)}; ` +
        `longest ${ms(longest)} ms (${longest <= GAP_LIMIT_MS ? "within" : "above"} the ${GAP_LIMIT_MS} ms limit; ` +
        `${base.size}: ${ms(Math.max(...baseGaps))} ms)`,
    );
  }
  return lines;
}

it("prints the navigation figures", async () => {
  const log = (line: string) => console.log(line);
  log(
    `Navigation benchmark: sizes ${SIZES.join(", ")} (friends and channels), ${RUNS} clicks per tab, ` +
      `${TYPING_RUNS} typing runs per tab, program ${process.env.HALVOREN_BINARY ?? "build/src/halvoren"}`,
  );
  const phases: PhaseFigures[] = [];
  for (const size of SIZES) phases.push(await runPhase(size, log));
  console.log(["", ...report(phases)].join("\n"));
});
