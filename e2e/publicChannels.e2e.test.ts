// The "Team chats" tab in the real program against the stand-ins: in the
// workspace "Northwind" Alice finds the room "Lunch club" she is not in,
// joins it from the search and lands in the chats tab with the room open,
// after which it is among her own team chats; a room created from the
// header's plus button opens the same way.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitForChatHeader, waitInPage } from "./harness/appShell.js";
import { clickWhenReady, closeSignedIn, startSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice } = SEED.users;
const LUNCH_CLUB = `[data-channel-id="${SEED.channels.teamLunch}"]`;

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await startSignedIn(session(), alice));
  await clickWhenReady(driven, ".workspace-header-btn", "the space button");
  await clickWhenReady(driven, `.workspace-drawer-item[data-tenant-id="${SEED.tenant}"]`, "Northwind's entry");
  await waitInPage(
    driven,
    `return document.querySelector(".workspace-header-title")?.textContent === "Northwind";`,
    "Northwind on screen",
  );
}, 120_000);

afterAll(async () => {
  await closeSignedIn(session(), { standins, driven });
});

/** Types into a text field the way React notices it. */
async function fill(selector: string, text: string, what: string): Promise<void> {
  await waitInPage(
    driven,
    `const field = document.querySelector(arguments[0]);
     if (field === null || field.disabled) return false;
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setValue.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    what,
    { args: [selector, text] },
  );
}

async function openTeamChats(): Promise<void> {
  await clickWhenReady(driven, '.sidebar-tab[data-tab="public"]', "the Team chats tab");
  await waitInPage(
    driven,
    `return document.querySelector(".public-channels-tab") !== null;`,
    "the Team chats tab body",
  );
}

function chatsTabActive(): Promise<boolean> {
  return driven.executeSync(
    `return document.querySelector('.sidebar-tab[data-tab="chats"]')?.classList.contains("active") === true;`,
  ) as Promise<boolean>;
}

describe("Team chats", () => {
  it("joins a room found by the search and opens it in the chats tab", async () => {
    await openTeamChats();
    await waitInPage(
      driven,
      `return document.querySelector(".public-channel-list .tab-placeholder")?.textContent === arguments[0];`,
      "the empty list's placeholder",
      { args: ["No team chats yet. Create the first room."] },
    );
    await fill(".public-channels-tab .sidebar-search input", "lunch", "the search box");
    await waitInPage(
      driven,
      `return document.querySelector(arguments[0] + " .join-badge")?.textContent === "Join";`,
      "Lunch club with its Join pill",
      { args: [LUNCH_CLUB] },
    );
    await clickWhenReady(driven, `.public-search-result${LUNCH_CLUB}`, "Lunch club's row");
    await waitForChatHeader(driven, "Lunch club");
    expect(await chatsTabActive()).toBe(true);
    const joins = standins.control
      .readLog()
      .filter((entry) => entry.kind === "rpc" && entry.name === "joinPublicChannel");
    expect(joins.map((entry) => entry.detail?.params)).toEqual([{ channel_id: SEED.channels.teamLunch }]);

    await openTeamChats();
    await waitInPage(
      driven,
      `const row = document.querySelector(".public-channel-list " + arguments[0]);
       return row !== null && row.querySelector(".channel-name")?.textContent === "Lunch club";`,
      "Lunch club among Alice's own team chats",
      { args: [LUNCH_CLUB] },
    );
    expect(
      await driven.executeSync(`return document.querySelector(".public-channels-tab .sidebar-search input").value;`),
    ).toBe("");
  });

  it("creates a room from the header's plus button and opens it in the chats tab", async () => {
    await openTeamChats();
    await clickWhenReady(driven, ".sidebar-header-btn", "the create-room button");
    await fill(".create-public-channel .modal-input", "Standup notes", "the room name");
    await clickWhenReady(driven, ".create-public-channel .modal-btn.primary", "Create");
    await waitForChatHeader(driven, "Standup notes");
    expect(await chatsTabActive()).toBe(true);
    expect(await driven.executeSync(`return document.querySelector(".create-public-channel") === null;`)).toBe(true);
  });
});
