// The harness's own services, checked without the program: if one of them
// silently misbehaved, every test that relies on it would prove nothing.
import { spawn } from "node:child_process";

import { describe, expect, it } from "vitest";

import { runChecked } from "./harness/command.js";
import { TestSession } from "./harness/session.js";
import { sessionProcesses } from "./harness/sweep.js";
import { waitFor } from "./harness/wait.js";
import { WebDriverError } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();

function notify(env: NodeJS.ProcessEnv, replacesId: number, summary: string, body: string): Promise<string> {
  return runChecked(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      "org.freedesktop.Notifications",
      "--object-path",
      "/org/freedesktop/Notifications",
      "--method",
      "org.freedesktop.Notifications.Notify",
      "Halvoren",
      String(replacesId),
      "",
      summary,
      body,
      "['open', 'Open']",
      "{'urgency': <byte 1>, 'x-tag': <'chat'>}",
      "5000",
    ],
    env,
  );
}

describe("session services", () => {
  it("records Notify calls with their fields, new ids for new notifications and the old id for a replacement", async () => {
    const env = session().env;
    expect(await notify(env, 0, "Mina", "hello")).toBe("(uint32 1,)\n");
    expect(await notify(env, 0, "Jun", "second")).toBe("(uint32 2,)\n");
    expect(await notify(env, 1, "Mina", "edited")).toBe("(uint32 1,)\n");
    const calls = session().notifications?.calls() ?? [];
    expect(calls.map((c) => [c.id, c.summary, c.body])).toEqual([
      [1, "Mina", "hello"],
      [2, "Jun", "second"],
      [1, "Mina", "edited"],
    ]);
    expect(calls[0]).toMatchObject({
      app_name: "Halvoren",
      replaces_id: 0,
      actions: ["open", "Open"],
      hints: { urgency: 1, "x-tag": "chat" },
      expire_timeout: 5000,
    });
  });

  it("has an unlocked keyring that stores and returns a secret without a prompt", async () => {
    const env = session().env;
    const attributes = ["service", "halvoren-e2e", "account", "probe"];
    const store = await new Promise<number | null>((resolve, reject) => {
      const child = spawn("secret-tool", ["store", "--label=probe", ...attributes], {
        env,
        stdio: ["pipe", "ignore", "inherit"],
      });
      child.once("error", reject);
      child.once("exit", resolve);
      child.stdin.end("s3cret");
    });
    expect(store).toBe(0);
    expect(await runChecked("secret-tool", ["lookup", ...attributes], env)).toBe("s3cret");
  });

  it("runs its own X server and bus, not the caller's", () => {
    const s = session();
    expect(s.env.DISPLAY).toMatch(/^:\d+$/);
    expect(s.env.DISPLAY).not.toBe(process.env.DISPLAY);
    expect(s.env.DBUS_SESSION_BUS_ADDRESS).toContain(s.home.root);
    expect(s.env.HOME.startsWith(s.home.root)).toBe(true);
  });

  it("reports WebDriver failures with the command and the W3C error code", async () => {
    const client = session().driver?.client;
    if (!client) throw new Error("no driver");
    const failure = await client.request("GET", "/session/no-such-session/title").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(WebDriverError);
    expect(failure).toMatchObject({ command: "GET /session/no-such-session/title", code: "invalid session id" });
  });
});

describe("teardown", () => {
  it("stops every service and reports, then ends, a process that escaped its process group", async () => {
    const inner = await TestSession.start();
    const marker = inner.marker;
    expect(sessionProcesses(marker).length).toBeGreaterThanOrEqual(5);
    // setsid puts the sleeper in a session of its own, out of every group
    // the harness stops; only the environment marker still finds it.
    const escaped = await new Promise<number | null>((resolve, reject) => {
      const child = spawn("setsid", ["--fork", "sleep", "300"], { env: inner.env, stdio: "ignore" });
      child.once("error", reject);
      child.once("exit", resolve);
    });
    expect(escaped).toBe(0);
    await waitFor(() => sessionProcesses(marker).some((p) => p.cmdline === "sleep 300"), {
      timeoutMs: 5_000,
      what: "the escaped sleeper",
    });
    await expect(inner.stop()).rejects.toThrow(/outlived the session[\s\S]*sleep 300/);
    expect(sessionProcesses(marker)).toEqual([]);
  });
});
