// The forced update prompt in the real program: the API stand-in asks for a
// newer minimum version than the program's 1.0.60 and the update stand-in
// offers a signed 1.0.61 package. The prompt installs with progress; a
// development build refuses to install itself, so the release page opens in
// the desktop's browser instead, and the prompt stays.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser, type TestBrowser } from "./harness/browser.js";
import { ManagedProcess } from "./harness/process.js";
import { REPO_ROOT } from "./harness/program.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const UPDATE_SERVER = "http://127.0.0.1:8084";
const RELEASE_PAGE = "http://127.0.0.1:8080/releases/halvoren-1.0.61";
let standins: Standins;
let updateServer: ManagedProcess | null = null;
let browser: TestBrowser;
let driven: WebDriverSession;

/** A small Debian package (an ar archive holding debian-binary) of that version. */
function writePackage(dir: string, version: string): void {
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
  writeFileSync(join(dir, `halvoren-app-desktop_${version}_amd64.deb`), "!<arch>\n" + member("debian-binary", "2.0\n"));
}

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(SEED.users.alice);
  standins = await startStandins({ ...options, ports });
  standins.control.setRelease({ version: "1.0.61", min_version: "1.0.61", update_url: RELEASE_PAGE });

  const artefacts = join(s.home.work, "artefacts");
  mkdirSync(artefacts, { recursive: true });
  writePackage(artefacts, "1.0.61");
  updateServer = ManagedProcess.start("update-standin", "sh", [join(REPO_ROOT, "standin/update/start.sh")], {
    env: {
      ...s.env,
      HALVOREN_UPDATE_ARTEFACTS: artefacts,
      HALVOREN_UPDATE_PORT: "8084",
      HALVOREN_BUILD_DIR: join(s.home.work, "build"),
    },
    logFile: s.log,
  });
  await waitFor(async () => ((await fetch(`${UPDATE_SERVER}/control/tamper`).catch(() => null))?.ok ? true : null), {
    timeoutMs: 60_000,
    what: "the update stand-in",
  });
  browser = installTestBrowser(s.home);
  driven = await s.openProgram();
  await waitForBridge(driven);
}, 120_000);

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await updateServer?.stop();
  await standins?.stop();
});

interface PromptState {
  heading: string;
  button: string | null;
  secondary: boolean;
}

const PROMPT_SCRIPT = `
const modal = document.querySelector(".update-modal-overlay .update-modal");
if (modal === null) return null;
return {
  heading: modal.querySelector("h1, h2, h3")?.textContent ?? "",
  button: modal.querySelector(".update-btn")?.textContent ?? null,
  secondary: modal.querySelector(".update-btn-secondary") !== null,
};`;

it("forces the prompt for a minimum above 1.0.60; it installs with progress, then opens the release page", async () => {
  const prompt = await waitInPage<PromptState>(driven, PROMPT_SCRIPT, "the forced update prompt", {
    timeoutMs: 30_000,
  });
  expect(prompt).toEqual({ heading: "Update required", button: "Install now", secondary: false });

  // Nothing dismisses it: neither a click on the veil beside the dialog nor Escape.
  await driven.executeSync(`
    const overlay = document.querySelector(".update-modal-overlay");
    for (const type of ["mousedown", "mouseup", "click"])
      overlay.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0 }));
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`);
  await sleep(300);
  expect(await driven.executeSync(PROMPT_SCRIPT)).toEqual(prompt);

  // Every state the progress block shows, as the page renders it.
  await driven.executeSync(`
    window.__progress = [];
    const note = () => {
      const text = document.querySelector(".update-progress .update-progress-text");
      const bar = document.querySelector(".update-progress .update-progress-bar");
      if (text !== null) window.__progress.push({ text: text.textContent, width: bar?.style.width ?? null });
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    document.querySelector(".update-modal .update-btn").click();
    note();`);

  const visit = await waitFor(() => browser.visits().find((entry) => entry.visited?.[0] === RELEASE_PAGE) ?? null, {
    timeoutMs: 30_000,
    what: "the release page in the test browser",
    detail: () => JSON.stringify(browser.visits()),
  });
  expect(visit.visited?.[0]).toBe(RELEASE_PAGE);
  expect(browser.visits()).toHaveLength(1);

  const progress = (await driven.executeSync(`return window.__progress;`)) as { text: string; width: string | null }[];
  // It starts at "Preparing update..." and follows the download's chunks.
  expect(progress[0]).toEqual({ text: "Preparing update...", width: "0%" });
  expect(progress.some((state) => state.width !== "0%")).toBe(true);
  for (const state of progress) {
    expect(state.text).toMatch(/^(Preparing update\.\.\.|.*\b\d{1,3}\s?%.*)$/);
    expect(state.width).toMatch(/^\d{1,3}%$/);
  }
  // The failed install gives the prompt its button back; it is still not dismissible.
  const after = await waitInPage<PromptState>(
    driven,
    `const state = (() => { ${PROMPT_SCRIPT} })(); return state?.button ? state : null;`,
    "the prompt's button after the refused install",
  );
  expect(after).toEqual(prompt);
});
