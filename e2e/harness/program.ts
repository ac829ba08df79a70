// Where the program under test is, and the capabilities that make
// WebKitWebDriver start it.
import { existsSync, realpathSync } from "node:fs";
import { fileURLToPath } from "node:url";

export const REPO_ROOT = fileURLToPath(new URL("../..", import.meta.url));

// The application identifier: the program's per-user directories and its
// secret-store service are named after it.
export const APP_IDENTIFIER = "net.halvoren.desktop.app.client";

// HALVOREN_BINARY, else the usual build directory's executable.
export function programBinary(): string {
  const binary = process.env.HALVOREN_BINARY ?? `${REPO_ROOT}build/src/halvoren`;
  if (!existsSync(binary)) {
    throw new Error(`no program to test at ${binary}: build it, or point HALVOREN_BINARY at the executable`);
  }
  return realpathSync(binary);
}

export function driverCapabilities(
  binary: string,
  extraArgs: readonly string[] = [],
): {
  "webkitgtk:browserOptions": { binary: string; args: string[] };
} {
  return { "webkitgtk:browserOptions": { binary, args: ["--automation", ...extraArgs] } };
}
