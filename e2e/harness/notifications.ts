// The recording org.freedesktop.Notifications service (see
// notification_recorder.py) and a typed reader for what it recorded.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { ManagedProcess } from "./process.js";

const SCRIPT = fileURLToPath(new URL("./notification_recorder.py", import.meta.url));

// Debian's python3 carries the GObject bindings (python3-gi); a python3
// earlier on PATH (pyenv, a virtualenv) usually does not.
const PYTHON = process.env.HALVOREN_E2E_PYTHON ?? (existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3");

export type HintValue = string | number | boolean | null | HintValue[] | { [key: string]: HintValue };

export interface NotifyCall {
  id: number;
  sender: string;
  app_name: string;
  replaces_id: number;
  app_icon: string;
  summary: string;
  body: string;
  actions: string[];
  hints: Record<string, HintValue>;
  expire_timeout: number;
}

export interface NotificationRecorder {
  process: ManagedProcess;
  file: string;
  // Every Notify call so far, oldest first.
  calls(): NotifyCall[];
}

export async function startNotificationRecorder(
  env: NodeJS.ProcessEnv,
  file: string,
  logFile?: string,
): Promise<NotificationRecorder> {
  const proc = ManagedProcess.start("notification-recorder", PYTHON, [SCRIPT, file], { env, logFile });
  await proc.waitForOutput(/^ready$/m, 15_000, "stdout");
  return {
    process: proc,
    file,
    calls() {
      return JSON.parse(readFileSync(file, "utf8")) as NotifyCall[];
    },
  };
}
