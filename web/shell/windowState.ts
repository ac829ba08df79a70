// Window geometry kept across runs by the shell (size, position, maximised,
// decorations, fullscreen; never visibility).
import { expectString, invoke, run } from "./core";

/** Writes the geometry of every kept window now. */
export function saveWindowState(): Promise<void> {
  return run("plugin:window-state|save_window_state");
}

/** Puts the window labelled `label` back where it was last kept. */
export function restoreState(label: string): Promise<void> {
  return run("plugin:window-state|restore_state", { label });
}

/** The name of the file the geometry is kept in. */
export async function filename(): Promise<string> {
  const cmd = "plugin:window-state|filename";
  return expectString(cmd, await invoke(cmd));
}
