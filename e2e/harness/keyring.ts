// gnome-keyring's Secret Service with a "login" keyring unlocked by an
// empty password, so the program's secret-store commands reach a real
// store without any prompt; or, as on a fresh account, with no keyring at
// all, so the first write asks a person for a new keyring's password through
// the graphical prompter.
import { rmSync } from "node:fs";
import { join } from "node:path";

import { runCommand } from "./command.js";
import { waitForName } from "./dbus.js";
import { ManagedProcess } from "./process.js";
import { waitFor } from "./wait.js";

const SECRETS = "org.freedesktop.secrets";

async function secretsCall(env: NodeJS.ProcessEnv, path: string, method: string, ...args: string[]): Promise<string> {
  const result = await runCommand(
    "gdbus",
    ["call", "--session", "--dest", SECRETS, "--object-path", path, "--method", method, ...args],
    env,
  );
  return result.code === 0 ? result.stdout : "";
}

/** The collection the "default" alias names, or null when there is none. */
export async function defaultCollection(env: NodeJS.ProcessEnv): Promise<string | null> {
  const alias = await secretsCall(
    env,
    "/org/freedesktop/secrets",
    "org.freedesktop.Secret.Service.ReadAlias",
    "default",
  );
  const collection = /objectpath '([^']+)'/.exec(alias)?.[1];
  return collection && collection !== "/" ? collection : null;
}

/**
 * A keyring daemon over an empty keyring folder of `dataHome`: no login
 * keyring, no default collection. It is started without a password on its
 * standard input, so it creates nothing by itself.
 */
export async function startEmptyKeyring(
  env: NodeJS.ProcessEnv,
  dataHome: string,
  logFile?: string,
): Promise<ManagedProcess> {
  rmSync(join(dataHome, "keyrings"), { recursive: true, force: true });
  const proc = ManagedProcess.start(
    "gnome-keyring-daemon",
    "gnome-keyring-daemon",
    ["--foreground", "--components=secrets"],
    {
      env,
      logFile,
    },
  );
  await waitForName(env, SECRETS, proc);
  const collection = await defaultCollection(env);
  if (collection !== null) throw new Error(`the empty keyring has a default collection: ${collection}`);
  return proc;
}

const PROMPTER = "/usr/libexec/gcr-prompter";
const PROMPTER_NAME = "org.gnome.keyring.SystemPrompter";

/**
 * The keyring's graphical prompter (Debian package gcr). The test bus starts
 * nothing by itself, so the harness starts it; it ends by itself after a
 * while without prompts, so start it again before each prompt is expected.
 */
export async function startPrompter(env: NodeJS.ProcessEnv, logFile?: string): Promise<ManagedProcess> {
  const proc = ManagedProcess.start("gcr-prompter", PROMPTER, [], { env, logFile });
  await waitForName(env, PROMPTER_NAME, proc);
  return proc;
}

export async function startKeyring(env: NodeJS.ProcessEnv, logFile?: string): Promise<ManagedProcess> {
  // The daemon reads the password from stdin up to a line end: an empty
  // line creates (or unlocks) "login" with an empty password. Without the
  // line end it would ask a graphical prompter instead. --foreground keeps
  // it in the group the harness stops.
  const proc = ManagedProcess.start(
    "gnome-keyring-daemon",
    "gnome-keyring-daemon",
    ["--foreground", "--unlock", "--components=secrets"],
    { env, logFile, input: "\n" },
  );
  await waitForName(env, SECRETS, proc);
  // Ready means: the default alias names a collection and it is unlocked.
  await waitFor(
    async () => {
      const collection = await defaultCollection(env);
      if (collection === null) return false;
      const locked = await secretsCall(
        env,
        collection,
        "org.freedesktop.DBus.Properties.Get",
        "org.freedesktop.Secret.Collection",
        "Locked",
      );
      return locked.includes("<false>");
    },
    { timeoutMs: 15_000, intervalMs: 100, what: "an unlocked default keyring collection", detail: () => proc.tail() },
  );
  return proc;
}
