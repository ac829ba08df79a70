// The first run of a new user: the program may come up before its servers
// (the QR code appears once the auth server answers, without a restart), and
// the account's keyring has no default collection yet, so the first secret
// write makes the keyring ask for a new keyring's password in its own
// window. The sign-in must not wait for that answer; a cancelled prompt
// leaves the user signed in for this run with a notice, and the notice's
// retry saves the session once the prompt is answered.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { runCommand } from "./harness/command.js";
import { defaultCollection, startEmptyKeyring, startPrompter } from "./harness/keyring.js";
import type { ManagedProcess } from "./harness/process.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { windowInfo } from "./harness/x11.js";

const session = useTestSession();
const { alice } = SEED.users;
let standins: Standins | null = null;
let prompter: ManagedProcess | null = null;

/** The program is built for the local profile: the stand-ins must be on its ports. */
async function standinsUp(): Promise<Standins> {
  if (standins === null) {
    const { ports, ...options } = localRunOptions(alice);
    standins = await startStandins({ ...options, ports });
  }
  return standins;
}

beforeAll(async () => {
  const s = session();
  installTestBrowser(s.home);
  // In place of the session's unlocked login keyring: none at all.
  await s.keyring?.stop();
  s.keyring = await startEmptyKeyring(s.env, s.home.dataHome, s.log);
});
afterAll(async () => {
  await prompter?.stop();
  await standins?.stop();
});

/** The prompter ends by itself when idle: one must be there before a prompt is expected. */
async function prompterUp(): Promise<void> {
  if (prompter?.running()) return;
  const s = session();
  prompter = await startPrompter(s.env, s.log);
}

/** The prompter's dialog once it is on screen (its small leader window does not count). */
async function promptWindow(): Promise<number> {
  const env = session().env;
  return waitFor(
    async () => {
      const found = await runCommand("xdotool", ["search", "--onlyvisible", "--class", "gcr-prompter"], env);
      const ids = found.stdout.split("\n").filter(Boolean).map(Number);
      for (const id of ids) {
        const info = await windowInfo(env, id).catch(() => null);
        if (info !== null && info.mapState === "IsViewable" && info.width > 100) return id;
      }
      return null;
    },
    { timeoutMs: 30_000, intervalMs: 200, what: "the keyring's password prompt", detail: () => prompter?.tail() ?? "" },
  );
}

async function promptGone(id: number): Promise<void> {
  const env = session().env;
  await waitFor(async () => (await windowInfo(env, id).catch(() => null))?.mapState !== "IsViewable", {
    timeoutMs: 15_000,
    what: `the prompt window ${id} to close`,
  });
}

/** Keys to the prompt, as a person types them (no window manager: focus it first). */
async function typeInto(id: number, ...steps: readonly (readonly string[])[]): Promise<void> {
  const env = session().env;
  await runCommand("xdotool", ["windowfocus", "--sync", String(id)], env);
  for (const step of steps) {
    const done = await runCommand("xdotool", [...step], env);
    if (done.code !== 0) throw new Error(`xdotool ${step.join(" ")}: ${done.stderr}`);
    await sleep(100);
  }
}

async function page(
  driven: WebDriverSession,
): Promise<{ login: boolean; signedIn: boolean; notice: string | null; qr: string }> {
  return (await driven.executeSync(`return {
      login: document.querySelector(".login-container") !== null,
      signedIn: document.querySelector(".app .empty-chat") !== null && document.title.startsWith("Halvoren @ "),
      notice: document.querySelector(".session-save-notice-text")?.textContent ?? null,
      qr: document.querySelector(".login-qr-box img") !== null
        ? "code"
        : (document.querySelector(".login-qr-overlay span")?.textContent ?? "loading"),
    };`)) as { login: boolean; signedIn: boolean; notice: string | null; qr: string };
}

async function waitForPage(
  driven: WebDriverSession,
  what: string,
  test: (state: Awaited<ReturnType<typeof page>>) => boolean,
  timeoutMs = 30_000,
): Promise<void> {
  let last: unknown = null;
  await waitFor(
    async () => {
      const state = await page(driven);
      last = state;
      return test(state);
    },
    { timeoutMs, intervalMs: 100, what, detail: () => JSON.stringify(last) },
  );
}

async function secret(driven: WebDriverSession, key: string): Promise<string | null> {
  const value = await invokeOk(driven, "secure_get", { key });
  return typeof value === "string" ? value : null;
}

function socketOpensOf(running: Standins, userId: string): number {
  return running.control
    .readLog()
    .filter((entry) => entry.kind === "socket" && entry.name === "open" && entry.detail?.user_id === userId).length;
}

const NOT_SAVED = "You're signed in, but this sign-in couldn't be saved, so you'll need to sign in again next time.";

describe("servers that come up after the program", () => {
  it("shows the QR code once the auth server answers, on the same sign-in screen", async () => {
    const s = session();
    const driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      await waitForPage(
        driven,
        "QR login to be unavailable",
        (state) => state.qr === "QR login isn't available right now",
      );
      const running = await standinsUp();
      // The next try of the back-off (at most 30 s) gets a code.
      await waitForPage(driven, "the QR code", (state) => state.qr === "code", 45_000);
      expect(running.control.issuedUserCodes()).toHaveLength(1);
    } finally {
      await s.closeProgram(driven);
    }
  });
});

describe("a keyring without a default collection", () => {
  it("signs in while the keyring asks; a cancelled prompt leaves a notice whose retry saves the session", async () => {
    const s = session();
    const running = await standinsUp();
    await prompterUp();
    let driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      await waitForPage(driven, "the sign-in screen", (state) => state.login);
      await driven.executeSync(`document.querySelector(".login-button").click();`);

      // The keyring asks for a new keyring's password, and the sign-in goes on meanwhile.
      const first = await promptWindow();
      await waitForPage(driven, "the signed-in screen", (state) => state.signedIn);
      await waitFor(() => socketOpensOf(running, alice) > 0, { timeoutMs: 15_000, what: "a socket of alice" });
      expect((await windowInfo(s.env, first)).mapState).toBe("IsViewable");

      // Cancelled: signed in for this run, told so, nothing stored.
      await typeInto(first, ["key", "Escape"]);
      await promptGone(first);
      await waitForPage(driven, "the not-saved notice", (state) => state.notice === NOT_SAVED);
      expect(await page(driven)).toMatchObject({ signedIn: true });
      expect(await defaultCollection(s.env)).toBeNull();
      expect(await secret(driven, "halvoren_refresh_token")).toBeNull();
      expect(await secret(driven, "halvoren_access_token")).toBeNull();

      // The retry asks again; answered, the session is saved and the notice goes.
      await prompterUp();
      await driven.executeSync(`document.querySelector(".session-save-notice-retry").click();`);
      const second = await promptWindow();
      await typeInto(
        second,
        ["type", "--delay", "20", "keyring-pass"],
        ["key", "Tab"],
        ["type", "--delay", "20", "keyring-pass"],
        ["key", "Return"],
      );
      await promptGone(second);
      await waitForPage(driven, "the notice to go", (state) => state.notice === null && state.signedIn);
      expect(await defaultCollection(s.env)).not.toBeNull();
      expect(await secret(driven, "halvoren_refresh_token")).not.toBeNull();
      expect(await secret(driven, "halvoren_access_token")).toMatch(/^[\w-]+\.[\w-]+\.[\w-]+$/);
      await s.closeProgram(driven);

      // Remembered: the next start is signed in without a sign-in.
      driven = await s.openProgram();
      await waitForBridge(driven);
      await waitForPage(driven, "the signed-in screen after a restart", (state) => state.signedIn);
    } finally {
      await s.closeProgram(driven).catch(() => undefined);
    }
  });
});
