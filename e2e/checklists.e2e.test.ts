// Checklists in the real program against the stand-ins: Bob's checklist
// arrives with his tick; Alice's tick shows at once, and when the stand-in
// refuses it (a control rule on the method) that tick alone disappears
// while Bob's stays; a tick the stand-in takes stays and is stored. A
// checklist made in the editor from the composer's menu is stored and shown,
// and one the stand-in refuses is told in a native alert.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { connectAs } from "../standin/testing/session.ts";
import type { TestSocket } from "../standin/testing/socketClient.ts";
import { signInThroughBrowser, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { openChannel } from "./harness/conversation.js";
import { runChecked } from "./harness/command.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;

let standins: Standins;
let bobSocket: TestSocket;
let driven: WebDriverSession;

interface Checklist {
  items: { id: string; text: string }[];
  checks: Record<string, { user_id: string }>;
}

async function control(path: string, body: unknown): Promise<void> {
  const answer = await fetch(`${standins.urls.control}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  expect(answer.status).toBe(200);
}

// The ticked state of each row of the checklist, and the names beside them.
const ROWS_SCRIPT = `
const rows = document.querySelectorAll("#msg-" + arguments[0] + " .checklist-row");
return [...rows].map((row) => ({
  ticked: row.querySelector("input").checked,
  who: row.querySelector(".checklist-who")?.textContent ?? null,
}));`;

type ShownRow = { ticked: boolean; who: string | null };

function waitForRows(messageId: string, expected: ShownRow[], what: string): Promise<unknown> {
  return waitInPage(
    driven,
    `const rows = (() => { ${ROWS_SCRIPT} })();
     return JSON.stringify(rows) === arguments[1];`,
    what,
    { args: [messageId, JSON.stringify(expected)] },
  );
}

function clickRow(messageId: string, index: number): Promise<unknown> {
  return driven.executeSync(
    `document.querySelectorAll("#msg-" + arguments[0] + " .checklist-row")[arguments[1]].click(); return true;`,
    [messageId, index],
  );
}

function stored(messageId: string): Checklist {
  return standins.world.messages.get(messageId)?.metadata as unknown as Checklist;
}

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  installTestBrowser(s.home);
  bobSocket = await connectAs(standins, bob);
  await bobSocket.request("getMe");
  driven = await s.openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await openChannel(driven, CHANNEL, "Bob");
}, 120_000);

afterAll(async () => {
  bobSocket?.close();
  await standins?.stop();
});

describe("ticking a checklist", () => {
  let messageId: string;
  let items: string[];

  beforeAll(async () => {
    const sent = (await bobSocket.request("sendMessage", {
      channel_id: CHANNEL,
      type: "checklist",
      content: "Picnic",
      metadata: { title: "Picnic", items: ["Blanket", "Lemonade", "Sandwiches"] },
    })) as { id: string; metadata: Checklist };
    messageId = sent.id;
    items = sent.metadata.items.map((item) => item.id);
    await bobSocket.request("checkChecklistItem", { message_id: messageId, item_id: items[2], checked: true });
    await waitForRows(
      messageId,
      [
        { ticked: false, who: null },
        { ticked: false, who: null },
        { ticked: true, who: "Bob" },
      ],
      "Bob's checklist with his tick",
    );
  });

  it("a tick the stand-in refuses shows at once and then disappears, and Bob's tick stays", async () => {
    // Slow enough to see the tick before the refusal comes.
    await control("/method", {
      method: "checkChecklistItem",
      delay_ms: 1500,
      error: { code: 503, message: "try later", reason: "unavailable" },
      times: 1,
    });
    await clickRow(messageId, 0);
    await waitForRows(
      messageId,
      [
        { ticked: true, who: "Alice" },
        { ticked: false, who: null },
        { ticked: true, who: "Bob" },
      ],
      "Alice's tick shown at once",
    );
    await waitForRows(
      messageId,
      [
        { ticked: false, who: null },
        { ticked: false, who: null },
        { ticked: true, who: "Bob" },
      ],
      "the refused tick gone",
    );
    const checks = stored(messageId).checks;
    expect(Object.keys(checks)).toEqual([items[2]]);
    expect(checks[items[2]].user_id).toBe(bob);
    const refused = standins.control
      .readLog()
      .filter((entry) => entry.kind === "rpc" && entry.name === "checkChecklistItem" && entry.status === 503);
    expect(refused).toHaveLength(1);
  });

  it("a tick the stand-in takes stays and is stored", async () => {
    await clickRow(messageId, 1);
    await waitForRows(
      messageId,
      [
        { ticked: false, who: null },
        { ticked: true, who: "Alice" },
        { ticked: true, who: "Bob" },
      ],
      "Alice's tick shown",
    );
    await waitFor(() => stored(messageId).checks[items[1]]?.user_id === alice || null, {
      timeoutMs: 10_000,
      what: "Alice's tick stored",
    });
  });
});

// Sets a text field's value the way typing does, so React sees it.
const TYPE_SCRIPT = `
const field = document.querySelector(arguments[0]);
if (field === null) return false;
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
field.dispatchEvent(new Event("input", { bubbles: true }));
return true;`;

const CLICK_SCRIPT = `
const element = document.querySelector(arguments[0]);
if (element === null || element.disabled) return false;
element.click();
return true;`;

describe("creating a checklist", () => {
  it("the editor opened from the composer's menu sends it, and the list shows the stored checklist", async () => {
    await waitInPage(driven, CLICK_SCRIPT, "the attach button", { args: [".attach-button"] });
    await waitInPage(driven, CLICK_SCRIPT, "the checklist entry", { args: [".attach-checklist"] });
    await waitInPage(driven, TYPE_SCRIPT, "the title field", { args: [".checklist-title-input", "Errands"] });
    await waitInPage(driven, TYPE_SCRIPT, "the first row", {
      args: [".checklist-edit-row .poll-create-input", "  Post office "],
    });
    await waitInPage(driven, CLICK_SCRIPT, "the create button", { args: [".poll-create-modal .modal-btn.primary"] });
    const messageId = await waitFor(
      () =>
        [...standins.world.messages.values()].find(
          (message) => message.type === "checklist" && message.content === "Errands",
        )?.id ?? null,
      { timeoutMs: 10_000, what: "the checklist stored" },
    );
    expect(stored(messageId).items.map((item) => item.text)).toEqual(["Post office"]);
    await waitInPage(
      driven,
      `return document.querySelector("#msg-" + arguments[0] + " .checklist-title")?.textContent === "Errands"
        && document.querySelector(".poll-create-modal") === null;`,
      "the new checklist in the list",
      { args: [messageId] },
    );
    await waitForRows(messageId, [{ ticked: false, who: null }], "its one open item");
  });

  it("a creation the stand-in refuses is told in a native alert and lists nothing", async () => {
    // The alert has no title of its own: it is what is shown that was not there before.
    const shown = async () => (await mappedWindows(session().env, "")).map((window) => window.id);
    const before = await shown();
    await control("/method", {
      method: "sendMessage",
      error: { code: 500, message: "storage down", reason: "internal" },
      times: 1,
    });
    await waitInPage(driven, CLICK_SCRIPT, "the attach button", { args: [".attach-button"] });
    await waitInPage(driven, CLICK_SCRIPT, "the checklist entry", { args: [".attach-checklist"] });
    await waitInPage(driven, TYPE_SCRIPT, "the title field", { args: [".checklist-title-input", "Lost"] });
    await waitInPage(driven, TYPE_SCRIPT, "the first row", { args: [".checklist-edit-row .poll-create-input", "x"] });
    await waitInPage(driven, CLICK_SCRIPT, "the create button", { args: [".poll-create-modal .modal-btn.primary"] });
    const added = await waitFor(
      async () => {
        const found = (await shown()).filter((id) => !before.includes(id));
        return found.length > 0 ? found : null;
      },
      { timeoutMs: 10_000, what: "the failure alert" },
    );
    expect([...standins.world.messages.values()].some((message) => message.content === "Lost")).toBe(false);
    const alert = String(added[0]);
    await runChecked("xdotool", ["windowfocus", "--sync", alert], session().env);
    await runChecked("xdotool", ["key", "--window", alert, "Return"], session().env);
    await waitFor(async () => (await shown()).every((id) => !added.includes(id)), {
      timeoutMs: 10_000,
      what: "the alert to close",
    });
  });
});
