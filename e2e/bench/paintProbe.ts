// One painted start of the program for bench/startup.sh: asks a running
// WebKitWebDriver to start it (through bench/exec_stamp.sh, which notes the
// exec time), waits in the page until the channel list's rows exist and a
// frame has passed, and prints "<ms from exec to painted> <already>", where
// already = 1 when the rows were there at the first look (the figure is then
// an upper bound). Ends the program and waits until it is gone.
//
//   node --import ./standin/loader/register.js e2e/bench/paintProbe.ts DRIVER_URL WRAPPER STAMP_FILE
//
// Plain fetch on purpose: the loader runs this file without the test
// runner, so it stays clear of the harness modules.
import { existsSync, readFileSync } from "node:fs";

const [driverUrl, wrapper, stampFile] = process.argv.slice(2);
if (driverUrl === undefined || wrapper === undefined || stampFile === undefined) {
  console.error("usage: paintProbe.ts DRIVER_URL WRAPPER STAMP_FILE");
  process.exit(2);
}

const PAINTED_SCRIPT = `
const done = arguments[0];
let first = true;
const look = () => {
  if (document.querySelector(".channel-list .channel-item") !== null) {
    const already = first;
    requestAnimationFrame(() => done({ at: Date.now(), already }));
    return;
  }
  first = false;
  requestAnimationFrame(look);
};
look();`;

async function call(method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(`${driverUrl}${path}`, {
    method,
    headers: body === undefined ? undefined : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(90_000),
  });
  const answer = (await response.json()) as { value?: unknown };
  if (!response.ok) throw new Error(`${method} ${path}: HTTP ${response.status} ${JSON.stringify(answer.value)}`);
  return answer.value;
}

function gone(pid: number): boolean {
  return !existsSync(`/proc/${pid}`);
}

async function main(): Promise<void> {
  const created = (await call("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: wrapper, args: ["--automation"] } } },
  })) as { sessionId: string };
  const session = `/session/${created.sessionId}`;
  let pid = 0;
  try {
    await call("POST", `${session}/timeouts`, { script: 60_000 });
    const painted = (await call("POST", `${session}/execute/async`, { script: PAINTED_SCRIPT, args: [] })) as {
      at: number;
      already: boolean;
    };
    const [execUs = "", pidText = ""] = readFileSync(stampFile, "utf8").trim().split(" ");
    pid = Number(pidText);
    const ms = painted.at - Number(execUs) / 1000;
    console.log(`${Math.round(ms)} ${painted.already ? 1 : 0}`);
  } finally {
    await call("DELETE", session).catch(() => undefined);
    // The next start must not find this one running (it would hand over and exit).
    const deadline = Date.now() + 15_000;
    while (pid > 0 && !gone(pid) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    if (pid > 0 && !gone(pid)) process.kill(pid, "SIGKILL");
  }
}

main().catch((error: unknown) => {
  console.error(`paintProbe: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
});
