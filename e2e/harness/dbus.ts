// A private session bus for one test file. Its configuration lists no
// service directories, so nothing is started behind the tests' back by
// bus activation: every service on it is one the harness started itself.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { runCommand } from "./command.js";
import { ManagedProcess } from "./process.js";
import { waitFor } from "./wait.js";

export interface SessionBus {
  address: string;
  process: ManagedProcess;
}

function busConfig(socket: string): string {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=${socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

export async function startSessionBus(dir: string, env: NodeJS.ProcessEnv, logFile?: string): Promise<SessionBus> {
  const socket = join(dir, "bus");
  const config = join(dir, "session-bus.conf");
  writeFileSync(config, busConfig(socket));
  const proc = ManagedProcess.start(
    "dbus-daemon",
    "dbus-daemon",
    [`--config-file=${config}`, "--nofork", "--nopidfile", "--print-address=1"],
    { env, logFile },
  );
  // The address is printed once the bus listens.
  await proc.waitForOutput(/^unix:.*\n/m, 15_000, "stdout");
  const address = proc.stdout.trim().split("\n")[0];
  return { address, process: proc };
}

export async function nameHasOwner(env: NodeJS.ProcessEnv, name: string): Promise<boolean> {
  const result = await runCommand(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      "org.freedesktop.DBus",
      "--object-path",
      "/org/freedesktop/DBus",
      "--method",
      "org.freedesktop.DBus.NameHasOwner",
      name,
    ],
    env,
  );
  return result.code === 0 && result.stdout.includes("true");
}

export async function waitForName(
  env: NodeJS.ProcessEnv,
  name: string,
  owner: ManagedProcess,
  timeoutMs = 15_000,
): Promise<void> {
  await waitFor(
    async () => {
      if (!owner.running())
        throw new Error(`${owner.name} ended (${owner.describeExit()}) before owning ${name}:\n${owner.tail()}`);
      return nameHasOwner(env, name);
    },
    { timeoutMs, intervalMs: 100, what: `${owner.name} to own ${name} on the session bus`, detail: () => owner.tail() },
  );
}
