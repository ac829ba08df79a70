// Call CPU benchmark (run by bench/rtc_call_cpu.sh): CPU time of a
// connected 640 x 480 video call between two program instances (each with
// its own display, bus and driver, the test media captured at 640 x 480,
// every process of both programs counted: UI, web, network and the rest)
// against bench/rtc_call_cpu_bare, two bare webrtcbin pipelines with the
// same sources and encoders, in the same run. Target: within 1.5x. Prints
// both figures, the ratio, the split by executable and thread, and the same
// call again with no picture decoded or drawn (the engine's share); asserts
// nothing.
import { spawn, execFileSync } from "node:child_process";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { basename, join } from "node:path";

import { afterAll, beforeAll, it } from "vitest";

import type { SideState } from "../fixtures/rtc-interop/programSide.ts";
import { candidateEnd, relayCandidates, type ModuleCall } from "../fixtures/rtc-interop/relay.ts";
import { waitForBridge } from "../harness/bridge.js";
import type { Json } from "../harness/json.js";
import { callPageModule, servePageModule, type ServedModule } from "../harness/pageModule.js";
import { REPO_ROOT } from "../harness/program.js";
import { useTestSession } from "../harness/vitest.js";
import { sleep, waitFor } from "../harness/wait.js";
import type { WebDriverSession } from "../harness/webdriver.js";
import { descendants } from "./processMemory.js";

const SECONDS = Number(process.env.SECONDS_MEASURED ?? 10);
const WARM_UP_MS = 3000;
const TARGET = 1.5;
const BARE = process.env.RTC_BARE_BINARY ?? join(REPO_ROOT, "build", "bench", "rtc_call_cpu_bare");
const TICKS = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());

const sessions = [useTestSession(), useTestSession()];
const driven: WebDriverSession[] = [];
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/rtc-interop/programSide.ts");
  for (const session of sessions) {
    const program = await session().openProgram(["--test-media"]);
    driven.push(program);
    await waitForBridge(program);
  }
}, 180_000);
afterAll(async () => {
  await probe?.stop();
});

const side =
  (i: number): ModuleCall =>
  <T>(name: string, ...args: Json[]) =>
    callPageModule<T>(driven[i], probe, name, args);

/** CPU seconds (user + system) of a process (all its threads) or a thread so far; 0 once gone. */
function cpuOf(pid: number, task?: string): number {
  let stat: string;
  try {
    stat = readFileSync(task === undefined ? `/proc/${pid}/stat` : `/proc/${pid}/task/${task}/stat`, "utf8");
  } catch {
    return 0; // gone meanwhile
  }
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
}

/** Each thread's CPU seconds so far, by "executable/thread name#tid". */
function threadTimes(pids: number[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const pid of pids) {
    let tasks: string[];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      let name: string;
      try {
        name = readFileSync(`/proc/${pid}/task/${task}/comm`, "utf8").trim();
      } catch {
        continue;
      }
      out.set(`${roleOf(pid)}/${name}#${task}`, cpuOf(pid, task));
    }
  }
  return out;
}

function roleOf(pid: number): string {
  try {
    return basename(readlinkSync(`/proc/${pid}/exe`));
  } catch {
    return "gone";
  }
}

/** The busiest kinds of thread between two readings (numbered ones, as llvmpipe-3, summed). */
function busiest(before: Map<string, number>, after: Map<string, number>, count = 8): string {
  const byKind = new Map<string, number>();
  for (const [name, cpu] of after) {
    const kind = name.replace(/#\d+$/, "").replace(/[-\d]+(:\w*)?$/, "*");
    byKind.set(kind, (byKind.get(kind) ?? 0) + cpu - (before.get(name) ?? 0));
  }
  return [...byKind]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([kind, cpu]) => `${kind} ${cpu.toFixed(2)}`)
    .join(", ");
}

/** CPU seconds of each process over the measured window, after a warm-up, summed by executable. */
async function measure(
  pids: () => number[],
): Promise<{ cpu: number; processes: number; byRole: string; threads: string }> {
  await sleep(WARM_UP_MS);
  const watched = pids();
  const start = watched.map((pid) => cpuOf(pid));
  const threadsBefore = threadTimes(watched);
  await sleep(SECONDS * 1000);
  const used = watched.map((pid, i) => cpuOf(pid) - (start[i] ?? 0));
  const threads = busiest(threadsBefore, threadTimes(watched));
  const byRole = new Map<string, number>();
  watched.forEach((pid, i) => byRole.set(roleOf(pid), (byRole.get(roleOf(pid)) ?? 0) + (used[i] ?? 0)));
  return {
    cpu: used.reduce((a, b) => a + b, 0),
    processes: watched.length,
    byRole: [...byRole].map(([role, cpu]) => `${role} ${cpu.toFixed(2)} s`).join(", "),
    threads,
  };
}

function programPids(): number[] {
  const roots = sessions.flatMap((session) =>
    session()
      .programProcesses()
      .map((p) => p.pid),
  );
  return [...new Set(roots.flatMap((root) => descendants(root)))];
}

async function measureBare(): Promise<{ cpu: number; frames: string; threads: string }> {
  const bare = spawn(BARE, [], { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  bare.stdout.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const exited = new Promise<void>((resolve) => bare.on("exit", () => resolve()));
  await waitFor(() => output.includes("connected"), { timeoutMs: 30_000, what: "the bare pipelines to connect" });
  const { cpu, threads } = await measure(() => (bare.pid ? descendants(bare.pid) : []));
  bare.kill("SIGTERM");
  await exited;
  return { cpu, threads, frames: output.split("\n").find((line) => line.startsWith("frames")) ?? "" };
}

/** A call between the two programs, each drawing the other's picture or not, measured. */
async function measureCall(draw: boolean): ReturnType<typeof measure> {
  const [caller, callee] = [side(0), side(1)];
  await caller("open", draw);
  await callee("open", draw);
  await caller("addMedia");
  await callee("takeOffer", await caller<Json>("makeOffer"));
  await callee("addMedia");
  await caller("takeAnswer", await callee<Json>("makeAnswer"));
  let states: SideState[] = [];
  await waitFor(
    async () => {
      await relayCandidates(candidateEnd(caller), candidateEnd(callee));
      states = [await caller<SideState>("state"), await callee<SideState>("state")];
      return states.every(
        (s) => s.connection === "connected" && s.remote.some((t) => t.kind === "video" && (t.pictured || !draw)),
      );
    },
    {
      timeoutMs: 30_000,
      intervalMs: 200,
      what: "both programs connected" + (draw ? " and drawing" : ""),
      detail: () => JSON.stringify(states),
    },
  );
  const measured = await measure(programPids);
  await caller("close");
  await callee("close");
  return measured;
}

it("a connected 640 x 480 video call: two programs against two bare webrtcbin pipelines", async () => {
  const bare = await measureBare();

  const program = await measureCall(true);
  const undrawn = await measureCall(false);
  const ratio = program.cpu / bare.cpu;
  console.log(`measured window: ${SECONDS} s after ${WARM_UP_MS / 1000} s of warm-up`);
  console.log(`bare webrtcbin pipelines: ${bare.cpu.toFixed(2)} s CPU (${bare.frames})`);
  console.log(`two programs in a call:   ${program.cpu.toFixed(2)} s CPU over ${program.processes} processes`);
  console.log(`  by executable: ${program.byRole}`);
  console.log(`  busiest threads (s): ${program.threads}`);
  console.log(`  bare's busiest threads (s): ${bare.threads}`);
  console.log(
    `the same call, no picture decoded or drawn: ${undrawn.cpu.toFixed(2)} s CPU (${undrawn.byRole}), ratio ${(undrawn.cpu / bare.cpu).toFixed(2)}`,
  );
  console.log(`ratio ${ratio.toFixed(2)} (target within ${TARGET}x: ${ratio <= TARGET ? "met" : "missed"})`);
});
