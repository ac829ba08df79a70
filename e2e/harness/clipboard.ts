// The X clipboard as another application reads it.
import { join } from "node:path";

import { runCommand } from "./command.js";
import { REPO_ROOT } from "./program.js";

const READER = join(REPO_ROOT, "e2e", "harness", "clipboard_text.py");

/** The clipboard's text, or null while nobody offers one. */
export async function clipboardText(env: NodeJS.ProcessEnv): Promise<string | null> {
  const result = await runCommand("/usr/bin/python3", [READER], env);
  return result.code === 0 ? result.stdout : null;
}
