// Invite links reaching the real program from the desktop: handed over by a
// second launch while signed in, or given at a start while signed out. Each
// is redeemed exactly once and opens the new friend's direct chat.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import {
  shownToasts,
  signInThroughBrowser,
  waitForChannels,
  waitForChatHeader,
  waitInPage,
} from "./harness/appShell.js";
import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { sleep } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const { alice, carol } = SEED.users;
const CAROL_LINK = `halvoren://i/${SEED.inviteCodes.carol}`;
let standins: Standins | null = null;

// A fresh world each time: Carol is nobody's friend in it.
async function freshStandins(): Promise<Standins> {
  await standins?.stop();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  return standins;
}

beforeAll(async () => {
  installTestBrowser(session().home);
  await freshStandins();
});
afterAll(async () => {
  await standins?.stop();
});

function redemptions(standins: Standins, afterSeq = 0) {
  return standins.control.readLog(afterSeq).filter((entry) => entry.kind === "rpc" && entry.name === "redeemInvite");
}

/** Carol's direct chat is open, selected in the list, and the stand-in made it. */
async function expectChatWithCarol(driven: WebDriverSession, standins: Standins): Promise<void> {
  try {
    await waitForChatHeader(driven, "Carol");
  } catch (error) {
    // Say what happened instead: how often the code was redeemed, and what the page shows.
    const toasts = await shownToasts(driven).catch(() => []);
    const calls = redemptions(standins).length;
    throw new Error(`${String(error)}\nredeemInvite calls: ${calls}; toasts: ${JSON.stringify(toasts)}`, {
      cause: error,
    });
  }
  const channel = standins.world.findDirect(alice, carol);
  expect(channel).toBeDefined();
  await waitForChannels(
    driven,
    (rows) => rows.some((row) => row.id === channel?.id && row.active),
    "the new direct chat selected in the list",
  );
}

describe("an invite link", () => {
  it("handed over by a second launch is redeemed once and opens the new chat with Carol", async () => {
    const s = session();
    const current = standins!;
    const driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      await signInThroughBrowser(driven);
      const seq = current.control.readLog().at(-1)?.seq ?? 0;

      const second = s.startProgram([CAROL_LINK]);
      expect(await second.exited).toEqual({ code: 0, signal: null });
      await expectChatWithCarol(driven, current);
      // Nothing redeems it a second time (intake, the connected steps, a late event).
      await sleep(1500);
      expect(redemptions(current, seq)).toHaveLength(1);
      expect(await driven.executeSync(`return localStorage.getItem("pendingInviteCode");`)).toBeNull();

      // Leave the profile signed out for the next start.
      for (const key of ["halvoren_access_token", "halvoren_refresh_token"]) {
        await invokeOk(driven, "secure_delete", { key });
      }
      await driven.executeSync("localStorage.clear(); sessionStorage.clear();");
    } finally {
      await s.closeProgram(driven);
    }
  });

  it("given at a start while signed out waits for the sign-in, then is redeemed once", async () => {
    const s = session();
    const current = await freshStandins();
    const driven = await s.openProgram([CAROL_LINK]);
    try {
      await waitForBridge(driven);
      await waitInPage(driven, `return document.querySelector(".login-button") !== null;`, "the sign-in screen");
      await sleep(1000);
      expect(redemptions(current)).toEqual([]);

      await signInThroughBrowser(driven);
      await expectChatWithCarol(driven, current);
      await sleep(1500);
      expect(redemptions(current)).toHaveLength(1);
    } finally {
      await s.closeProgram(driven);
    }
  });
});
