// Finds the processes of one test session by a marker in their
// environment, which every process the session starts inherits, including
// grandchildren that left the process group (web processes, anything a
// driver or a bus spawned).
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

export const SESSION_MARKER = "HALVOREN_E2E_SESSION";

export interface SessionProcess {
  pid: number;
  exe: string;
  cmdline: string;
}

function readOrEmpty(read: () => string): string {
  try {
    return read();
  } catch {
    // Gone meanwhile, a zombie, or not ours to read.
    return "";
  }
}

export function sessionProcesses(marker: string): SessionProcess[] {
  const wanted = `${SESSION_MARKER}=${marker}`;
  const found: SessionProcess[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const pid = Number(entry);
    if (pid === process.pid) continue;
    const environ = readOrEmpty(() => readFileSync(`/proc/${pid}/environ`, "latin1"));
    if (!environ.split("\0").includes(wanted)) continue;
    found.push({
      pid,
      exe: readOrEmpty(() => readlinkSync(`/proc/${pid}/exe`)),
      cmdline: readOrEmpty(() => readFileSync(`/proc/${pid}/cmdline`, "utf8"))
        .split("\0")
        .join(" ")
        .trim(),
    });
  }
  return found;
}
