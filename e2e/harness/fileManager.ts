// The recording org.freedesktop.FileManager1 service (see
// file_manager_recorder.py) and a typed reader for what it recorded.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { ManagedProcess } from "./process.js";

const SCRIPT = fileURLToPath(new URL("./file_manager_recorder.py", import.meta.url));

// Debian's python3 carries the GObject bindings (python3-gi).
const PYTHON = process.env.HALVOREN_E2E_PYTHON ?? (existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3");

export interface FileManagerCall {
  method: "ShowFolders" | "ShowItems" | "ShowItemProperties";
  sender: string;
  uris: string[];
  startup_id: string;
}

export interface FileManagerRecorder {
  process: ManagedProcess;
  /** Every call so far, oldest first. */
  calls(): FileManagerCall[];
}

export async function startFileManagerRecorder(
  env: NodeJS.ProcessEnv,
  file: string,
  logFile?: string,
): Promise<FileManagerRecorder> {
  const proc = ManagedProcess.start("file-manager-recorder", PYTHON, [SCRIPT, file], { env, logFile });
  await proc.waitForOutput(/^ready$/m, 15_000, "stdout");
  return {
    process: proc,
    calls: () => JSON.parse(readFileSync(file, "utf8")) as FileManagerCall[],
  };
}
