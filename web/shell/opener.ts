// Handing links and files to the desktop. Loaded on first use only.
import { run } from "./core";

/**
 * Opens `url` with the desktop's default handler, or with the installed
 * application whose desktop id is `openWith`.
 */
export function openUrl(url: string | URL, openWith?: string): Promise<void> {
  return run("plugin:opener|open_url", { url: String(url), with: openWith });
}

/** Opens a file (an absolute path) with its default application. */
export function openPath(path: string, openWith?: string): Promise<void> {
  return run("plugin:opener|open_path", { path, with: openWith });
}

/** Shows the items selected in the file manager. */
export function revealItemInDir(path: string | readonly string[]): Promise<void> {
  return run("plugin:opener|reveal_item_in_dir", typeof path === "string" ? { path } : { paths: path });
}
