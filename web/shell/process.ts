// Ending and restarting the program. Loaded on first use only.
import { run } from "./core";

/** Ends the program with `code` (0 by default). */
export function exit(code = 0): Promise<void> {
  return run("plugin:process|exit", { code });
}

/** Starts the program again with the arguments it was started with. */
export function relaunch(): Promise<void> {
  return run("plugin:process|restart");
}
