// The local run's start script: every stand-in comes up on the local
// profile's ports, and one SIGTERM stops all of them, the update server's
// own process included.
import { spawn, type ChildProcess } from "node:child_process";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";
import { readLocalProfile } from "./options.ts";

const ROOT = fileURLToPath(new URL("..", import.meta.url));
const { ports } = readLocalProfile();
const UPDATE_PORT = 8084;
const CONTROL_PORT = 8090;

let script: ChildProcess | null = null;

afterAll(() => {
  // Whatever happened, nothing of the run is left behind.
  if (script?.pid !== undefined && script.exitCode === null) process.kill(-script.pid, "SIGKILL");
});

async function answers(url: string): Promise<number | null> {
  try {
    return (await fetch(url)).status;
  } catch {
    return null;
  }
}

async function until<T>(probe: () => Promise<T | null>, timeoutMs: number, what: string): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== null) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

const PROBES: readonly { server: string; url: string; status: number }[] = [
  { server: "auth", url: `http://127.0.0.1:${ports.auth}/.well-known/openid-configuration`, status: 200 },
  { server: "API", url: `http://127.0.0.1:${ports.api}/api/v1/users/me`, status: 401 },
  { server: "storage", url: `http://127.0.0.1:${ports.storage}/no-such-object`, status: 403 },
  { server: "object store", url: `http://127.0.0.1:${ports.objects}/no-such-object`, status: 405 },
  { server: "control", url: `http://127.0.0.1:${CONTROL_PORT}/log`, status: 200 },
  { server: "update", url: `http://127.0.0.1:${UPDATE_PORT}/api/desktop-update/linux/x86_64/1.0.0`, status: 204 },
];

describe("standin/start.sh", () => {
  it("serves every stand-in on the local ports and stops them all on SIGTERM", { timeout: 90_000 }, async () => {
    script = spawn("sh", ["standin/start.sh", "--quiet"], { cwd: ROOT, detached: true, stdio: "ignore" });
    const exited = new Promise<number | null>((resolve) => script?.on("exit", (code) => resolve(code)));

    const seen: Record<string, number | null> = {};
    for (const probe of PROBES) {
      seen[probe.server] = await until(() => answers(probe.url), 60_000, `the ${probe.server} stand-in`);
    }
    expect(seen).toEqual(Object.fromEntries(PROBES.map((probe) => [probe.server, probe.status])));

    process.kill(script.pid ?? 0, "SIGTERM");
    await exited;
    for (const probe of PROBES) {
      await until(async () => ((await answers(probe.url)) === null ? true : null), 10_000, `${probe.server} to stop`);
    }
  });
});
