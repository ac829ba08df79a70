// The contacts tab in the real program against the stand-ins, signed in as
// Alice: her friends stay on screen from the local cache after a restart of
// the page while the server refuses `getFriends`; Carol is added by her
// exact username from the add-contact dialog and joins the list; "Copy
// invite link" leaves the stand-in's link on the X clipboard, as another
// application reads it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { clipboardText } from "./harness/clipboard.js";
import { clickWhenReady, closeSignedIn, startSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice } = SEED.users;

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await startSignedIn(session(), alice));
}, 120_000);

afterAll(async () => {
  await closeSignedIn(session(), { standins, driven });
});

const ROW_NAMES = `return [...document.querySelectorAll(".contacts-list .contact-item .channel-name")].map(
  (name) => name.textContent,
);`;

/** Waits until the contact rows read `expected` (in any order: the server's order is its own). */
async function waitForRows(expected: string[]): Promise<void> {
  let last: unknown = null;
  await waitFor(
    async () => {
      last = await driven.executeSync(ROW_NAMES);
      return Array.isArray(last) && JSON.stringify([...(last as string[])].sort()) === JSON.stringify(expected);
    },
    {
      timeoutMs: 20_000,
      intervalMs: 100,
      what: `the contacts ${expected.join(", ")}`,
      detail: () => JSON.stringify(last),
    },
  );
}

async function openContactsTab(): Promise<void> {
  await clickWhenReady(driven, '.sidebar-tab[data-tab="contacts"]', "the contacts tab");
  await waitInPage(driven, `return document.querySelector(".contacts-tab") !== null;`, "the contacts tab's body");
}

async function openAddContact(): Promise<void> {
  await clickWhenReady(driven, '.sidebar-header-actions button[title="Add contact"]', "the add-contact button");
  await waitInPage(driven, `return document.querySelector(".add-contact-dialog") !== null;`, "the add-contact dialog");
}

async function closeAddContact(): Promise<void> {
  await clickWhenReady(driven, ".add-contact-dialog .modal-close", "the dialog's close button");
  await waitInPage(driven, `return document.querySelector(".add-contact-dialog") === null;`, "the dialog closed");
}

describe("the contacts tab", () => {
  it("(a) shows the cached friends after a page restart while the server refuses getFriends", async () => {
    await openContactsTab();
    // The server's list, which the tab also writes to the cache.
    await waitForRows(["Bob", "Dave", "Erin"]);
    standins.control.setMethodRule("getFriends", { error: { code: 503, message: "down for the test" } });
    try {
      await driven.executeSync("window.__oldPage = true; location.reload();").catch(() => undefined);
      await waitInPage(driven, `return window.__oldPage === undefined;`, "the page loaded anew");
      await waitForBridge(driven);
      // Nothing of the earlier page's list is left: the rows below come from the cache.
      await waitInPage(driven, `return document.querySelector(".sidebar-tab") !== null;`, "the signed-in root");
      await openContactsTab();
      await waitForRows(["Bob", "Dave", "Erin"]);
      // The refusal ended the load: nothing says it is still loading.
      await waitInPage(driven, `return document.querySelector(".contacts-tab .loading-text") === null;`, "no loading");
    } finally {
      standins.control.clearMethodRules("getFriends");
    }
  });

  it("(b) adds Carol by her exact username, and she joins the list", async () => {
    await openAddContact();
    await waitInPage(
      driven,
      `return document.activeElement?.classList.contains("modal-input") === true;`,
      "the focused field",
    );
    await driven.executeSync(
      `const field = document.querySelector(".add-contact-dialog .modal-input");
       const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
       set.call(field, "carol");
       field.dispatchEvent(new Event("input", { bubbles: true }));`,
    );
    await waitInPage(
      driven,
      `return document.querySelector(".invite-row .invite-row-nickname")?.textContent === "Carol";`,
      "Carol found",
    );
    await clickWhenReady(driven, ".invite-row .invite-btn", "Carol's add button");
    await waitInPage(driven, `return document.querySelector(".invite-row .friend-badge") !== null;`, "Carol's badge");
    await closeAddContact();
    await waitForRows(["Bob", "Carol", "Dave", "Erin"]);
  });

  it("(c) Copy invite link leaves the stand-in's link on the X clipboard", async () => {
    await openAddContact();
    await clickWhenReady(driven, ".add-contact-invite-btn", "the copy-invite-link button");
    await waitInPage(
      driven,
      `return document.querySelector(".add-contact-invite-btn")?.textContent === "Invite link copied!";`,
      "the copied label",
    );
    const copied = await waitFor(async () => clipboardText(session().env), {
      timeoutMs: 10_000,
      what: "a text on the clipboard",
    });
    expect(copied).toBe(`${localRunOptions(alice).webUrl}/i/${SEED.inviteCodes.alice}`);
    await closeAddContact();
  });
});
