// A text the server has not answered yet when the program is killed: the
// next start offers it again as an interrupted row with a retry, the retry
// stores it once, and the first try, should it still run at the server
// afterwards, stores nothing more (the server keeps one message per client
// message id).
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { signInThroughBrowser, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { runChecked } from "./harness/command.js";
import { cacheFile, openChannel, readCache, sendText, visibleMessages } from "./harness/conversation.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows, screenshot } from "./harness/x11.js";

const session = useTestSession();
const { alice } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;

let standins: Standins;
let driven: WebDriverSession;
let cache: string;

async function startProgram(): Promise<void> {
  const s = session();
  driven = await s.openProgram();
  await waitForBridge(driven);
  const [window] = await waitFor(
    async () => {
      const found = await mappedWindows(s.env, "^Halvoren");
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the main window" },
  );
  await runChecked("xdotool", ["windowmove", String(window?.id), "0", "0"], s.env);
}

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  installTestBrowser(s.home);
  cache = cacheFile(s.home.configHome);
  await startProgram();
  await signInThroughBrowser(driven);
  await openChannel(driven, CHANNEL, "Bob");
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

function storedWith(content: string) {
  return (standins.world.channelMessages.get(CHANNEL) ?? []).filter((message) => message.content === content);
}

const pendingRows = () => readCache(cache, "SELECT client_msg_id, type, status, error FROM pending_messages");

it("comes back after a kill as interrupted, and its retry stores it once", async () => {
  const text = "See you at the station (sent just before the crash)";
  standins.control.holdMethod("sendMessage", 1);
  await sendText(driven, text);
  await waitFor(() => standins.control.heldCalls().some((call) => call.params.content === text), {
    timeoutMs: 10_000,
    what: "the send to reach the stand-in",
  });
  const clientMsgId = String(standins.control.heldCalls()[0]?.params.client_msg_id);
  await waitFor(async () => (await pendingRows()).length === 1, {
    timeoutMs: 10_000,
    what: "the text kept in pending_messages",
  });
  expect(await pendingRows()).toEqual([{ client_msg_id: clientMsgId, type: "text", status: "sending", error: null }]);

  await session().killProgram(driven);
  await startProgram();
  await waitInPage(driven, `return document.querySelector(".app") !== null;`, "the signed-in root", {
    timeoutMs: 30_000,
  });
  await openChannel(driven, CHANNEL, "Bob");
  const rowId = `pending_${clientMsgId}`;
  const shown = await waitFor(
    async () => (await visibleMessages(driven))?.find((row) => row.id === rowId && row.failed) ?? null,
    { timeoutMs: 20_000, what: "the text listed as failed with a retry" },
  );
  expect(shown.text).toBe(text);
  expect(await pendingRows()).toEqual([
    { client_msg_id: clientMsgId, type: "text", status: "failed", error: "interrupted" },
  ]);
  expect(storedWith(text)).toEqual([]);
  const shots = process.env.HALVOREN_E2E_SHOTS;
  if (shots !== undefined && shots !== "") {
    mkdirSync(shots, { recursive: true });
    await sleep(400);
    await screenshot(session().env, join(shots, "pending-text-interrupted.png"));
  }

  expect(
    await driven.executeSync(
      `const mark = document.getElementById("msg-" + arguments[0])?.querySelector(".message-failed");
       if (mark == null) return false;
       mark.click();
       return true;`,
      [rowId],
    ),
  ).toBe(true);
  await waitFor(() => storedWith(text).length === 1, { timeoutMs: 15_000, what: "the retry stored" });
  const [message] = storedWith(text);
  expect(message?.client_msg_id).toBe(clientMsgId);
  await waitInPage(
    driven,
    `return document.getElementById("msg-" + arguments[0]) !== null &&
       document.getElementById("msg-" + arguments[1]) === null;`,
    "the stored message listed in place of the interrupted row",
    { args: [message?.id, rowId] },
  );
  await waitFor(async () => (await pendingRows()).length === 0, {
    timeoutMs: 10_000,
    what: "pending_messages to be empty",
  });

  // The first try, parked at the server all along, now runs too: still one message.
  expect(standins.control.releaseHeld("sendMessage", false)).toBe(1);
  await sleep(1000);
  expect(storedWith(text).map((stored) => stored.id)).toEqual([message?.id]);
  const listed = ((await visibleMessages(driven)) ?? []).filter((row) => row.text === text);
  expect(listed.map((row) => row.id)).toEqual([message?.id]);
}, 180_000);
