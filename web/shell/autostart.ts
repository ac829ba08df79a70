// Starting the program at login (hidden, in the tray).
import { expectBoolean, invoke, run } from "./core";

export function enable(): Promise<void> {
  return run("plugin:autostart|enable");
}

export function disable(): Promise<void> {
  return run("plugin:autostart|disable");
}

export async function isEnabled(): Promise<boolean> {
  const cmd = "plugin:autostart|is_enabled";
  return expectBoolean(cmd, await invoke(cmd));
}
