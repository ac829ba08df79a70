// PSS of a program and every process below it (the web, network and any
// other helper process WebKit starts), read from /proc/PID/smaps_rollup and
// split by role, as bench/startup.sh does for its start-up figures.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

export const ROLES = ["ui", "web", "network", "other"] as const;
export type Role = (typeof ROLES)[number];

export interface MemorySplit {
  /** kB over all the processes. */
  pss: number;
  /** kB per role: PSS and its anonymous, file-backed and shared-memory parts. */
  byRole: Record<Role, { pss: number; anon: number; file: number; shmem: number }>;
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
  const byRole = Object.fromEntries(
    ROLES.map((role) => [role, { pss: 0, anon: 0, file: 0, shmem: 0 }]),
  ) as MemorySplit["byRole"];
  let pss = 0;
  const pids = descendants(root);
  for (const pid of pids) {
    const rollup = readOrEmpty(`/proc/${pid}/smaps_rollup`);
    const role = byRole[roleOf(pid, root)];
    const own = field(rollup, "Pss");
    role.pss += own;
    role.anon += field(rollup, "Pss_Anon");
    role.file += field(rollup, "Pss_File");
    role.shmem += field(rollup, "Pss_Shmem");
    pss += own;
  }
  return { pss, byRole, processes: pids.length };
}

const mb = (kb: number) => (kb / 1024).toFixed(1);

/** "412.3 MB: ui 80.1 (anon 60.2, file 10.0, shmem 9.9) / web …, 3 processes" */
export function describeMemory(split: MemorySplit): string {
  const parts = ROLES.filter((role) => split.byRole[role].pss > 0).map((role) => {
    const { pss, anon, file, shmem } = split.byRole[role];
    return `${role} ${mb(pss)} (anon ${mb(anon)}, file ${mb(file)}, shmem ${mb(shmem)})`;
  });
  return `${mb(split.pss)} MB: ${parts.join(" / ")}; ${split.processes} processes`;
}
