// Channel list benchmark of the real program (run by
// bench/channel_list_program.sh): a workspace of 10,000 group channels beside
// one of 100, in the same run, alternating. Two figures per run:
//   load    the `getChannels` answer leaving the stand-in (its log entry) to
//           the list painted with the new newest channel on top;
//   resort  a `message.new` for the channel at the bottom (sent as Bob through
//           the control API) to the list painted with that channel on top.
// Painted = the row is the top `channel-item` and a frame has passed, seen by
// a requestAnimationFrame loop in the page armed before the change. A first
// round of both sizes warms the page up (sounds, fonts, caches) and is not
// counted. Prints a table, the medians, the answers' sizes and the 10,000 /
// 100 ratios against the 3x target; asserts nothing.
import { afterAll, beforeAll, it } from "vitest";

import { SEED, type Standins } from "../../standin/index.ts";
import { channelView } from "../../standin/world/views.ts";
import { waitForChannels } from "../harness/appShell.js";
import { waitForBridge } from "../harness/bridge.js";
import { waitFor } from "../harness/wait.js";
import type { WebDriverSession } from "../harness/webdriver.js";
import { closeSignedIn, startSignedIn } from "../harness/signedIn.js";
import { useTestSession } from "../harness/vitest.js";

const session = useTestSession();
const RUNS = Number(process.env.RUNS ?? 5);
const WARMUP_ROUNDS = 1;
const SIZES = [100, 10_000];
const TARGET = 3;

interface Workspace {
  size: number;
  tenant: string;
  name: string;
  /** Channel ids, oldest activity first: the next one to lift is at `next`. */
  bottom: string[];
  next: number;
  top: string;
}

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await startSignedIn(session(), SEED.users.alice));
}, 120_000);

afterAll(async () => {
  await closeSignedIn(session(), { standins, driven });
});

// Resolves window.__painted with the time of the first frame after `id` became the top row.
const ARM_SCRIPT = `
const want = arguments[0];
window.__painted = null;
const topId = () => {
  let best = null;
  for (const row of document.querySelectorAll(".channel-list .channel-item")) {
    const top = row.getBoundingClientRect().top;
    if (best === null || top < best.top) best = { top, id: row.getAttribute("data-channel-id") };
  }
  return best?.id ?? null;
};
const look = () => {
  if (topId() === want) requestAnimationFrame(() => { window.__painted = Date.now(); });
  else requestAnimationFrame(look);
};
look();`;

async function paintedAt(): Promise<number> {
  return waitFor(async () => (await driven.executeSync("return window.__painted;")) as number | null, {
    timeoutMs: 120_000,
    intervalMs: 25,
    what: "the list painted",
  });
}

/** Reloads the page with the workspace as the stored current one and waits for its list. */
async function show(workspace: Workspace): Promise<void> {
  await driven
    .executeSync(
      `localStorage.setItem("halvoren_last_tenant", arguments[0]);
       localStorage.setItem("halvoren_last_tenant_name", arguments[1]);
       location.reload();`,
      [workspace.tenant, workspace.name],
    )
    .catch(() => undefined);
  await waitForBridge(driven, 60_000);
  await waitForChannels(driven, (rows) => rows[0]?.id === workspace.top, `${workspace.name}'s list`, 120_000);
}

async function measureLoad(workspace: Workspace): Promise<number> {
  // One channel newer than all: the next list has it on top.
  const [newest = ""] = standins.control.addGroupChannels(1, workspace.tenant);
  workspace.top = newest;
  const seq = standins.control.readLog().at(-1)?.seq ?? 0;
  await driven.executeSync(ARM_SCRIPT, [newest]);
  await driven.executeSync(`window.dispatchEvent(new Event("halvoren:channelsChanged"));`);
  const painted = await paintedAt();
  const answer = standins.control
    .readLog(seq)
    .filter((entry) => entry.kind === "rpc" && entry.name === "getChannels" && entry.status === 0)
    .at(-1);
  if (answer === undefined) throw new Error("no getChannels answer in the stand-in's log");
  return painted - Date.parse(answer.at);
}

async function measureResort(workspace: Workspace): Promise<number> {
  const target = workspace.bottom[workspace.next++] ?? "";
  workspace.top = target;
  await driven.executeSync(ARM_SCRIPT, [target]);
  const sent = Date.now();
  standins.control.sendMessage(target, SEED.users.bob, "A message for the channel at the bottom");
  return (await paintedAt()) - sent;
}

/** The size of the workspace's `getChannels` answer for Alice, in MB. */
function answerMegabytes(tenant: string): string {
  const channels = [...standins.world.channels.values()]
    .filter((channel) => channel.tenant_id === tenant)
    .map((channel) => channelView(standins.world, channel, SEED.users.alice));
  return (Buffer.byteLength(JSON.stringify({ channels })) / 1e6).toFixed(1);
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

function ratio(value: number, base: number): string {
  const r = value / base;
  return `${r.toFixed(2)}x (${r <= TARGET ? "within" : "above"} the ${TARGET}x target)`;
}

it("prints the channel list figures", async () => {
  const workspaces: Workspace[] = SIZES.map((size) => {
    const name = `Bench ${size}`;
    const tenant = standins.world.addTenant({ name, slug: `bench-${size}`, owner_id: SEED.users.alice });
    const bottom = standins.control.addGroupChannels(size, tenant.id);
    return { size, tenant: tenant.id, name, bottom, next: 0, top: bottom.at(-1) ?? "" };
  });
  const results = new Map(SIZES.map((size) => [size, { load: [] as number[], resort: [] as number[] }]));
  const lines = [
    `Channel list benchmark: ${RUNS} runs each, alternating, program ${process.env.HALVOREN_BINARY ?? "build/src/halvoren"}`,
  ];
  lines.push("run  channels  load: answer to painted (ms)  resort: message.new to painted (ms)");
  for (let run = 1 - WARMUP_ROUNDS; run <= RUNS; run++) {
    for (const workspace of workspaces) {
      await show(workspace);
      const load = await measureLoad(workspace);
      const resort = await measureResort(workspace);
      if (run < 1) {
        console.log(`warm-up ${workspace.size}: load ${load} ms, resort ${resort} ms (not counted)`);
        continue;
      }
      results.get(workspace.size)?.load.push(load);
      results.get(workspace.size)?.resort.push(resort);
      lines.push(
        `${String(run).padEnd(4)} ${String(workspace.size).padStart(8)}  ${String(load).padStart(28)}  ${String(resort).padStart(36)}`,
      );
      console.log(lines.at(-1));
    }
  }
  const [small, large] = SIZES.map((size) => results.get(size) ?? { load: [], resort: [] });
  lines.push("");
  for (const size of SIZES) {
    const figures = results.get(size) ?? { load: [], resort: [] };
    const tenant = workspaces.find((workspace) => workspace.size === size)?.tenant ?? "";
    lines.push(
      `median ${String(size).padStart(6)} channels: load ${median(figures.load)} ms, resort ${median(figures.resort)} ms` +
        ` (getChannels answer ${answerMegabytes(tenant)} MB)`,
    );
  }
  if (small !== undefined && large !== undefined) {
    lines.push(`10000 / 100: load ${ratio(median(large.load), median(small.load))}`);
    lines.push(`10000 / 100: resort ${ratio(median(large.resort), median(small.resort))}`);
  }
  console.log(lines.join("\n"));
});
