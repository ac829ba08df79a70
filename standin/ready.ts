// Waits until every stand-in of the local run answers on its port, so the
// program is started only once its servers are there (a program that asks
// the auth server for a QR code before it listens shows "unavailable").
//
//   node --import ./standin/loader/register.js standin/ready.ts [--timeout SECONDS] [--pid PID]
//   node --import ./standin/loader/register.js standin/ready.ts --free
//
// Exits 0 once all answer; 1 naming the servers that did not come up within
// the time limit; 2 when the process PID (the stand-ins) ended first.
// With --free it checks the other way round, before the start: it exits 1
// naming every port that something already answers on.
import { request } from "node:http";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { DEFAULT_CONTROL_PORT, readLocalProfile } from "./options.ts";

export interface Server {
  name: string;
  port: number;
}

const PROFILE_FILE = fileURLToPath(new URL("../context/server_profiles.json", import.meta.url));

function updatePort(file = PROFILE_FILE): number {
  const parsed = JSON.parse(readFileSync(file, "utf8")) as { profiles?: { local?: { update_endpoint?: unknown } } };
  const endpoint = parsed.profiles?.local?.update_endpoint;
  const port = typeof endpoint === "string" ? Number(new URL(endpoint).port) : NaN;
  if (!Number.isInteger(port) || port <= 0) throw new Error(`no update server port in ${file}`);
  return port;
}

/** The servers standin/start.sh starts, on the local profile's ports. */
export function localServers(): Server[] {
  const { ports } = readLocalProfile();
  return [
    { name: "auth server", port: ports.auth },
    { name: "API server", port: ports.api },
    { name: "storage server", port: ports.storage },
    { name: "object store", port: ports.objects },
    { name: "web site", port: ports.site },
    { name: "update server", port: updatePort() },
    { name: "control API", port: DEFAULT_CONTROL_PORT },
  ];
}

/** Any HTTP answer counts: the server is listening and serving. */
function answers(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const probe = request({ host: "127.0.0.1", port, path: "/", method: "GET", timeout: 2000 }, (response) => {
      response.resume();
      resolve(true);
    });
    probe.on("timeout", () => probe.destroy());
    probe.on("error", () => resolve(false));
    probe.end();
  });
}

export type ReadyOutcome = { ready: true } | { ready: false; missing: Server[]; ended: boolean };

export async function waitForServers(
  servers: readonly Server[],
  options: { timeoutMs: number; intervalMs?: number; stillRunning?: () => boolean },
): Promise<ReadyOutcome> {
  const deadline = Date.now() + options.timeoutMs;
  let missing = [...servers];
  for (;;) {
    const up = await Promise.all(missing.map((server) => answers(server.port)));
    missing = missing.filter((_server, index) => !up[index]);
    if (missing.length === 0) return { ready: true };
    if (options.stillRunning !== undefined && !options.stillRunning()) return { ready: false, missing, ended: true };
    if (Date.now() >= deadline) return { ready: false, missing, ended: false };
    await new Promise((resolve) => setTimeout(resolve, options.intervalMs ?? 250));
  }
}

function running(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function argument(name: string): string | undefined {
  const at = process.argv.indexOf(name);
  return at < 0 ? undefined : process.argv[at + 1];
}

/** The servers whose port something already answers on. */
export async function portsInUse(servers: readonly Server[]): Promise<Server[]> {
  const up = await Promise.all(servers.map((server) => answers(server.port)));
  return servers.filter((_server, index) => up[index]);
}

const describe = (servers: readonly Server[]): string =>
  servers.map((server) => `${server.name} (127.0.0.1:${server.port})`).join(", ");

async function main(): Promise<void> {
  if (process.argv.includes("--free")) {
    const taken = await portsInUse(localServers());
    if (taken.length === 0) return;
    console.error(
      `Something already answers on the stand-ins' ports: ${describe(taken)}. ` +
        "Is another local run or a test of the stand-ins still going?",
    );
    process.exit(1);
  }
  const timeoutS = Number(argument("--timeout") ?? "90");
  const pid = argument("--pid");
  const outcome = await waitForServers(localServers(), {
    timeoutMs: timeoutS * 1000,
    stillRunning: pid === undefined ? undefined : () => running(Number(pid)),
  });
  if (outcome.ready) return;
  const names = describe(outcome.missing);
  if (outcome.ended) {
    console.error(`The stand-in servers stopped before they were all up; not answering: ${names}.`);
    process.exit(2);
  }
  console.error(`The stand-in servers did not all come up within ${timeoutS} s; not answering: ${names}.`);
  process.exit(1);
}

if (process.argv[1] !== undefined && fileURLToPath(import.meta.url) === process.argv[1]) await main();
