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

const IMAGE_READER = join(REPO_ROOT, "e2e", "harness", "clipboard_image.py");

export interface ClipboardImage {
  /** The targets the clipboard's owner offers. */
  targets: string[];
  /** The size of the "image/png" it hands over, or null when none decodes as PNG. */
  png: { width: number; height: number } | null;
}

/** What the clipboard offers as an image. */
export async function clipboardImage(env: NodeJS.ProcessEnv): Promise<ClipboardImage> {
  const result = await runCommand("/usr/bin/python3", [IMAGE_READER], env);
  if (result.code !== 0) throw new Error(`clipboard_image.py failed (${result.code}): ${result.stderr}`);
  return JSON.parse(result.stdout) as ClipboardImage;
}
