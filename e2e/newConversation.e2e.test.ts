// A group made from the chats tab's compose menu in the real program against
// the stand-ins: Alice picks two friends in the group mode, names the group,
// and it opens in the chats tab, listed and selected; from its channel panel
// she then adds the one friend not in it yet.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitForChatHeader, waitInPage } from "./harness/appShell.js";
import { clickWhenReady, closeSignedIn, startSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice, bob, dave, erin } = SEED.users;
const GROUP_NAME = "Weekend hike";

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await startSignedIn(session(), alice));
}, 120_000);

afterAll(async () => {
  await closeSignedIn(session(), { standins, driven });
});

/** Types into a React-controlled field as the user would. */
async function typeInto(selector: string, text: string): Promise<void> {
  await waitInPage(
    driven,
    `const field = document.querySelector(arguments[0]);
     if (field === null) return false;
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    `the field ${selector}`,
    { args: [selector, text] },
  );
}

describe("a new group from the compose menu", () => {
  it("is made with the picked friends and opens in the chats tab", async () => {
    await clickWhenReady(driven, ".sidebar-compose .sidebar-header-btn", "the compose button");
    await clickWhenReady(driven, ".sidebar-compose-menu [role=menuitem]:nth-of-type(2)", "Group chat in the menu");
    const title = await waitInPage<string>(
      driven,
      `return document.querySelector(".modal-header h3")?.textContent ?? null;`,
      "the dialog",
    );
    expect(title).toBe("Group chat");
    await clickWhenReady(driven, `.modal-user-item[data-user-id="${dave}"]`, "Dave's row");
    await clickWhenReady(driven, `.modal-user-item[data-user-id="${erin}"]`, "Erin's row");
    await typeInto(".modal-group-name", GROUP_NAME);
    await clickWhenReady(driven, ".modal-create-btn", "the create button");

    await waitForChatHeader(driven, GROUP_NAME);
    const shown = await driven.executeSync(`return {
      dialog: document.querySelector(".modal-overlay") !== null,
      tab: document.querySelector(".sidebar-tab.active")?.getAttribute("data-tab") ?? null,
      selected: document.querySelector(".channel-item.active .channel-name")?.textContent ?? null,
    };`);
    expect(shown).toEqual({ dialog: false, tab: "chats", selected: GROUP_NAME });
  });

  it("offers only the friends not in it from the channel panel, and adds the one picked", async () => {
    await clickWhenReady(driven, ".chat-header-identity.clickable", "the group's header");
    await clickWhenReady(driven, ".channel-info-add-member", "Add member in the channel panel");
    const offered = await waitInPage<string[]>(
      driven,
      `const rows = [...document.querySelectorAll(".modal-user-item")];
       return rows.length > 0 ? rows.map((row) => row.getAttribute("data-user-id")) : null;`,
      "the people to add",
    );
    expect(offered).toEqual([bob]);
    await clickWhenReady(driven, `.modal-user-item[data-user-id="${bob}"]`, "Bob's row");
    await clickWhenReady(driven, ".modal-create-btn", "the add button");
    await waitInPage(driven, `return document.querySelector(".modal-user-item") === null;`, "the dialog closed");
    const added = standins.control
      .readLog()
      .filter((entry) => entry.kind === "rpc" && entry.name === "addMember")
      .map((entry) => (entry.detail?.params as { user_ids?: unknown } | undefined)?.user_ids);
    expect(added).toEqual([[bob]]);
  });
});
