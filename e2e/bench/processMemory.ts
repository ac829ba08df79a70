// PSS of a program and every process below it (the web, network and any
// other helper process WebKit starts), read from /proc/PID/smaps_rollup and
// split by role, as bench/startup.sh does for its start-up figures.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

export const ROLES = ["ui", "web", "network", "other"] as const;
export type Role = (typeof ROLES)[number];

export interface MemorySplit {
  /** kB over all the processes. */
  pss: number;
  /** kB per role: PSS and its anonymous part. */
  byRole: Record<Role, { pss: number; anon: number }>;
  processes: number;
}

function readOrEmpty(file: string): string {
  try {
    return readFileSync(file, "utf8");
  } catch {
    // Gone meanwhile.
    return "";
  }
}

/** The process and all its descendants, through the kernel's children lists. */
export function descendants(pid: number): number[] {
  const out = [pid];
  for (let i = 0; i < out.length; i++) {
    const parent = out[i] ?? 0;
    let tasks: string[];
    try {
      tasks = readdirSync(`/proc/${parent}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      for (const child of readOrEmpty(`/proc/${parent}/task/${task}/children`).trim().split(/\s+/)) {
        if (child !== "" && !out.includes(Number(child))) out.push(Number(child));
      }
    }
  }
  return out;
}

function field(rollup: string, name: string): number {
  const match = new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup);
  return match === null ? 0 : Number(match[1]);
}

function roleOf(pid: number, root: number): Role {
  if (pid === root) return "ui";
  let exe: string;
  try {
    exe = readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return "other";
  }
  if (exe.endsWith("/WebKitWebProcess")) return "web";
  if (exe.endsWith("/WebKitNetworkProcess")) return "network";
  return "other";
}

export function memoryOf(root: number): MemorySplit {
  const byRole = Object.fromEntries(ROLES.map((role) => [role, { pss: 0, anon: 0 }])) as MemorySplit["byRole"];
  let pss = 0;
  const pids = descendants(root);
  for (const pid of pids) {
    const rollup = readOrEmpty(`/proc/${pid}/smaps_rollup`);
    const role = byRole[roleOf(pid, root)];
    const own = field(rollup, "Pss");
    role.pss += own;
    role.anon += field(rollup, "Pss_Anon");
    pss += own;
  }
  return { pss, byRole, processes: pids.length };
}

const mb = (kb: number) => (kb / 1024).toFixed(1);

/** "412.3 MB (ui 80.1 [60.2] / web 300.0 [250.9] / network 20.1 [10.0] / other 0.0 [0.0]), 4 processes" */
export function describeMemory(split: MemorySplit): string {
  const parts = ROLES.map((role) => `${role} ${mb(split.byRole[role].pss)} [${mb(split.byRole[role].anon)}]`);
  return `${mb(split.pss)} MB (${parts.join(" / ")}), ${split.processes} processes`;
}
