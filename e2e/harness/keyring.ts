// gnome-keyring's Secret Service with a "login" keyring unlocked by an
// empty password, so the program's secret-store commands reach a real
// store without any prompt.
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
      const alias = await secretsCall(
        env,
        "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service.ReadAlias",
        "default",
      );
      const collection = /objectpath '([^']+)'/.exec(alias)?.[1];
      if (!collection || collection === "/") return false;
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
