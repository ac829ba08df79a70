// Call CPU benchmark (run by bench/rtc_call_cpu.sh): CPU time of a
// connected 640 x 480 video call between two program instances (each with
// its own display, bus and driver, the test media captured at 640 x 480,
// every process of both programs counted: UI, web, network and the rest)
// against bench/rtc_call_cpu_bare, two bare webrtcbin pipelines with the
// same sources and encoders, in the same run. Target: within 1.5x. Prints
// both figures and the ratio; asserts nothing.
import { spawn, execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";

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

/** CPU seconds (user + system, all threads) of the processes, so far. */
function cpuSeconds(pids: number[]): number {
  let ticks = 0;
  for (const pid of pids) {
    let stat: string;
    try {
      stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    } catch {
      continue; // gone meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    ticks += Number(fields[11]) + Number(fields[12]);
  }
  return ticks / TICKS;
}

function programPids(): number[] {
  const roots = sessions.flatMap((session) =>
    session()
      .programProcesses()
      .map((p) => p.pid),
  );
  return [...new Set(roots.flatMap((root) => descendants(root)))];
}

/** CPU seconds the processes `pids()` use over the measured window, after a warm-up. */
async function measure(pids: () => number[]): Promise<{ cpu: number; processes: number }> {
  await sleep(WARM_UP_MS);
  const watched = pids();
  const start = cpuSeconds(watched);
  await sleep(SECONDS * 1000);
  return { cpu: cpuSeconds(watched) - start, processes: watched.length };
}

async function measureBare(): Promise<{ cpu: number; frames: string }> {
  const bare = spawn(BARE, [], { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  bare.stdout.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const exited = new Promise<void>((resolve) => bare.on("exit", () => resolve()));
  await waitFor(() => output.includes("connected"), { timeoutMs: 30_000, what: "the bare pipelines to connect" });
  const { cpu } = await measure(() => (bare.pid ? descendants(bare.pid) : []));
  bare.kill("SIGTERM");
  await exited;
  return { cpu, frames: output.split("\n").find((line) => line.startsWith("frames")) ?? "" };
}

it("a connected 640 x 480 video call: two programs against two bare webrtcbin pipelines", async () => {
  const bare = await measureBare();

  const [caller, callee] = [side(0), side(1)];
  await caller("open");
  await callee("open");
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
        (s) => s.connection === "connected" && s.remote.some((t) => t.kind === "video" && t.pictured),
      );
    },
    {
      timeoutMs: 30_000,
      intervalMs: 200,
      what: "both programs connected and drawing",
      detail: () => JSON.stringify(states),
    },
  );
  const program = await measure(programPids);
  await caller("close");
  await callee("close");

  const ratio = program.cpu / bare.cpu;
  console.log(`measured window: ${SECONDS} s after ${WARM_UP_MS / 1000} s of warm-up`);
  console.log(`bare webrtcbin pipelines: ${bare.cpu.toFixed(2)} s CPU (${bare.frames})`);
  console.log(`two programs in a call:   ${program.cpu.toFixed(2)} s CPU over ${program.processes} processes`);
  console.log(`ratio ${ratio.toFixed(2)} (target within ${TARGET}x: ${ratio <= TARGET ? "met" : "missed"})`);
});
