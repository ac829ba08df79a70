// Self-update against the update stand-in: a package whose signature does
// not verify is refused and nothing is installed.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { invoke, invokeOk, waitForBridge } from "./harness/bridge.js";
import { ManagedProcess } from "./harness/process.js";
import { REPO_ROOT } from "./harness/program.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const UPDATE_SERVER = "http://127.0.0.1:8084";
let server: ManagedProcess | null = null;
let driven: WebDriverSession;

async function setTamper(on: boolean): Promise<void> {
  const answer = await fetch(`${UPDATE_SERVER}/control/tamper`, { method: "POST", body: JSON.stringify({ on }) });
  expect(answer.ok).toBe(true);
}

beforeAll(async () => {
  const s = session();
  const artefacts = join(s.home.work, "artefacts");
  mkdirSync(artefacts, { recursive: true });
  // A small Debian package (an ar archive holding debian-binary) newer than 1.0.60.
  const member = (name: string, data: string) =>
    name.padEnd(16) +
    "0".padEnd(12) +
    "0".padEnd(6) +
    "0".padEnd(6) +
    "100644".padEnd(8) +
    String(data.length).padEnd(10) +
    "`\n" +
    data +
    (data.length % 2 ? "\n" : "");
  writeFileSync(
    join(artefacts, "halvoren-app-desktop_1.0.61_amd64.deb"),
    "!<arch>\n" + member("debian-binary", "2.0\n"),
  );
  server = ManagedProcess.start("update-standin", "sh", [join(REPO_ROOT, "standin/update/start.sh")], {
    env: {
      ...s.env,
      HALVOREN_UPDATE_ARTEFACTS: artefacts,
      HALVOREN_UPDATE_PORT: "8084",
      HALVOREN_BUILD_DIR: join(s.home.work, "build"),
    },
    logFile: s.log,
  });
  await waitFor(
    async () => {
      const answer = await fetch(`${UPDATE_SERVER}/control/tamper`).catch(() => null);
      return answer?.ok ? true : null;
    },
    { timeoutMs: 60_000, what: "the update stand-in" },
  );
  driven = await s.openProgram();
  await waitForBridge(driven);
  await driven.executeAsync(
    `const done = arguments[0];
     window.__progress = [];
     window.__SHELL_INTERNALS__.listen("updater://progress", (p) => window.__progress.push(p)).then(() => done(true));`,
  );
}, 90_000);

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await server?.stop();
});

/**
 * Checks, then downloads what the check found. The page makes a check of its
 * own at start, and the extension keeps only the newest one: when the
 * page's lands between the two steps, the test's id is gone, and it checks
 * again.
 */
async function checkAndDownload(): Promise<{
  rid: number;
  version: string;
  download: Awaited<ReturnType<typeof invoke>>;
}> {
  for (let attempt = 1; ; attempt += 1) {
    const update = (await invokeOk(driven, "plugin:updater|check")) as { rid: number; version: string } | null;
    if (update === null) throw new Error("the update stand-in offered nothing");
    const download = await invoke(driven, "plugin:updater|download", { rid: update.rid });
    if (download.ok || !/unknown update id/.test(download.error) || attempt === 3) return { ...update, download };
  }
}

it("refuses a package whose signature does not verify, and a development build installs nothing", async () => {
  await setTamper(true);
  const tampered = await checkAndDownload();
  expect(tampered.version).toBe("1.0.61");
  expect(tampered.download.ok).toBe(false);
  if (!tampered.download.ok) expect(tampered.download.error).toMatch(/signature/i);
  const events = (await driven.executeSync("return window.__progress;")) as { event: string }[];
  expect(events.some((e) => e.event === "Finished")).toBe(false);

  // The same package untouched verifies; installing it from a build outside
  // /usr is refused with a clear text.
  await setTamper(false);
  const again = await checkAndDownload();
  expect(again.download.ok).toBe(true);
  const install = await invoke(driven, "plugin:updater|install", { rid: again.rid });
  expect(install.ok).toBe(false);
});
