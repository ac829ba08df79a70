// The conversation header of the real program against the stand-ins: Alice
// owns a public channel that Bob is in. Leaving it, from the header's menu or
// the info panel, offers her the owner's choice (hand over or delete) and
// never takes her out of the channel, which would leave it without an owner.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { PERSONAL_TENANT_ID } from "../standin/records.ts";
import { localRunOptions } from "../standin/options.ts";
import { clickToast, shownToasts, signInThroughBrowser, waitForChatHeader, waitInPage } from "./harness/appShell.js";
import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const NAME = "Harbour News";

let standins: Standins;
let standinsUp = false;
let driven: WebDriverSession;
let channelId: string;

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  standinsUp = true;
  channelId = standins.world.addChannel(
    { type: "public", name: NAME, owner_id: alice, tenant_id: PERSONAL_TENANT_ID },
    [bob],
  ).id;
  installTestBrowser(session().home);
  driven = await session().openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await openThroughToast();
}, 120_000);

afterAll(async () => {
  if (standinsUp) await standins.stop();
});

/**
 * Public channels are not in the chats list (they have a tab of their own):
 * Bob writes in it, and the toast of his message opens it.
 */
async function openThroughToast(): Promise<void> {
  await waitFor(
    async () => {
      const [focused, visible] = await Promise.all(
        ["is_focused", "is_visible"].map((flag) => invokeOk(driven, `plugin:window|${flag}`, { label: "main" })),
      );
      return focused === true && visible === true;
    },
    { timeoutMs: 15_000, what: "the main window shown with the focus" },
  );
  const text = "Tide tables for the week are up";
  standins.control.sendMessage(channelId, bob, text);
  await waitFor(async () => (await shownToasts(driven)).find((shown) => shown.body.includes(text)) ?? null, {
    timeoutMs: 10_000,
    what: "the toast of Bob's message",
  });
  expect(await clickToast(driven, text)).toBe(true);
  await waitForChatHeader(driven, NAME);
}

/** Clicks the first element matching `selector` once it is there. */
async function click(selector: string): Promise<void> {
  await waitInPage(
    driven,
    `const element = document.querySelector(arguments[0]);
     if (element === null) return false;
     element.click();
     return true;`,
    selector,
    { args: [selector] },
  );
}

/** The owner's dialog is shown: its title and its choices. */
function ownerDialog(): Promise<{ title: string; choices: string[] }> {
  return waitInPage(
    driven,
    `const options = document.querySelector(".owner-leave-options");
     if (options === null) return null;
     const dialog = options.closest(".prompt-modal");
     return {
       title: dialog.querySelector(".modal-header h3").textContent,
       choices: [...options.querySelectorAll("button")].map((button) => button.textContent),
     };`,
    "the owner's dialog",
  );
}

function removals(): number {
  return standins.control.readLog().filter((entry) => entry.kind === "rpc" && entry.name === "removeMember").length;
}

describe("the owner of a public channel with members", () => {
  it.each([
    ["the header's menu", [".chat-header-more", '.header-menu-item[data-action="leave"]']],
    ["the info panel", [".chat-header-name", ".channel-leave-button"]],
  ])("is offered hand-over or deletion from %s, and nothing is sent", async (_name, clicks) => {
    for (const selector of clicks) await click(selector);
    expect(await ownerDialog()).toEqual({
      title: "Leave group",
      choices: ["👑 Transfer ownership", "🗑️ Delete chat", "Cancel"],
    });
    await click(".owner-leave-options .cancel");
    await waitInPage(driven, `return document.querySelector(".owner-leave-options") === null;`, "the dialog closed");
    // Out of the panel again for the next case.
    await waitInPage(
      driven,
      `const close = document.querySelector(".side-panel-close");
       if (close !== null) close.click();
       return document.querySelector(".side-panel") === null;`,
      "no side panel",
    );

    expect(removals()).toBe(0);
    const channel = standins.world.channels.get(channelId);
    expect(channel?.owner_id).toBe(alice);
    expect([...(channel?.members.keys() ?? [])]).toEqual([alice, bob]);
  });
});
