// What a window manager would do to the program's windows. Under Xvfb
// there is none, so the tests send its requests themselves.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { runChecked } from "./command.js";

const CLOSE_SCRIPT = fileURLToPath(new URL("./wm_close.py", import.meta.url));
const PYTHON = process.env.HALVOREN_E2E_PYTHON ?? (existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3");

// The close button: WM_DELETE_WINDOW, which the program may refuse.
export async function requestClose(env: NodeJS.ProcessEnv, windowId: number): Promise<void> {
  await runChecked(PYTHON, [CLOSE_SCRIPT, String(windowId)], env);
}
