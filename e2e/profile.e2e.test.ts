// Another person's profile in the real program against the stand-ins, signed
// in as Alice: Bob's over their direct conversation, Dave's (no direct
// conversation with him) in the detail pane beside the contact list.
// Blocking from either closes the profile and reloads the contact list;
// from the conversation it also leaves the conversation.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { clickWhenReady, openSignedIn } from "./harness/signedIn.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const { alice, bob, dave } = SEED.users;

let standins: Standins | null = null;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await openSignedIn(session(), alice, { id: SEED.channels.aliceBob, headerName: "Bob" }));
  // The contact list reloads on this page event.
  await driven.executeSync(`
    window.__contactsReloads = 0;
    window.addEventListener("halvoren:contactsChanged", () => { window.__contactsReloads += 1; });
  `);
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

interface ShownProfile {
  name: string;
  line: string | null;
  status: string | null;
  actions: string[];
  media: boolean;
  back: boolean;
}

/** The profile inside `scope` once it is shown. */
function shownProfile(scope: string): Promise<ShownProfile> {
  return waitInPage<ShownProfile>(
    driven,
    `const root = document.querySelector(arguments[0]);
     const body = root?.querySelector(".user-profile-body");
     if (body == null) return null;
     const text = (selector) => body.querySelector(selector)?.textContent ?? null;
     return {
       name: text(".user-profile-name"),
       line: text(".user-profile-username"),
       status: text(".user-profile-status"),
       actions: [...body.querySelectorAll(".user-profile-action-label")].map((label) => label.textContent),
       media: body.querySelector(".user-profile-media") !== null,
       back: root.querySelector(".profile-detail-header .back-button") !== null,
     };`,
    `the profile in ${scope}`,
    { args: [scope] },
  );
}

/** Blocks through the profile's menu and its confirmation. */
async function blockFromMenu(): Promise<void> {
  await clickWhenReady(driven, ".side-panel-menu-button", "the profile's menu");
  await waitInPage(
    driven,
    `const block = [...document.querySelectorAll(".side-panel-menu-item.danger")].find((item) => item.textContent === "Block");
     if (block === undefined) return false;
     block.click();
     return true;`,
    "the Block entry",
  );
  await clickWhenReady(driven, ".prompt-modal-actions .danger", "the block confirmation");
}

function blocksSent(): unknown[] {
  return (standins?.control.readLog() ?? [])
    .filter((entry) => entry.kind === "rpc" && entry.name === "blockUser")
    .map((entry) => entry.detail?.params);
}

function friendLoads(): number {
  return (standins?.control.readLog() ?? []).filter((entry) => entry.kind === "rpc" && entry.name === "getFriends")
    .length;
}

async function contactsReloads(): Promise<number> {
  return Number(await driven.executeSync(`return window.__contactsReloads;`));
}

describe("the direct peer's profile over the conversation", () => {
  it("shows Bob with calls and the conversation's media; blocking him leaves the conversation", async () => {
    await clickWhenReady(driven, ".chat-header-identity.clickable", "the header's name");
    expect(await shownProfile(".side-panel")).toEqual({
      name: "Bob",
      line: "@bob",
      status: null,
      actions: ["Call", "Video"],
      media: true,
      back: false,
    });
    // The media section takes the rest of the panel, and at least 240 px.
    const media = (await driven.executeSync(`
      const section = document.querySelector(".side-panel .user-profile-media").getBoundingClientRect();
      const panel = document.querySelector(".side-panel").getBoundingClientRect();
      return { height: section.height, gapBelow: panel.bottom - section.bottom };
    `)) as { height: number; gapBelow: number };
    expect(media.height).toBeGreaterThanOrEqual(240);
    expect(Math.abs(media.gapBelow)).toBeLessThan(1);
    const reloadsBefore = await contactsReloads();
    await blockFromMenu();
    await waitInPage(
      driven,
      `return document.querySelector(".side-panel") === null && document.querySelector(".chat-header") === null;`,
      "the profile closed and the conversation left",
    );
    expect(blocksSent()).toEqual([{ user_id: bob }]);
    expect(await contactsReloads()).toBeGreaterThan(reloadsBefore);
  });
});

describe("a contact's profile in the detail pane", () => {
  it("shows Dave, chosen in the contact list, without a media section; blocking him closes the pane and reloads the list", async () => {
    await clickWhenReady(driven, '.sidebar-tab[data-tab="contacts"]', "the contacts tab");
    await clickWhenReady(driven, `.contact-item[data-user-id="${dave}"]`, "Dave's row");
    expect(await shownProfile(".user-profile-pane")).toEqual({
      name: "Dave",
      line: "@dave",
      status: "On holiday until Monday",
      actions: ["Chat", "Call", "Video"],
      media: false,
      back: false,
    });
    const listLoads = friendLoads();
    await blockFromMenu();
    await waitInPage(
      driven,
      `return document.querySelector(".user-profile-pane") === null && document.querySelector(".empty-chat") !== null;`,
      "the pane closed",
    );
    expect(blocksSent()).toEqual([{ user_id: bob }, { user_id: dave }]);
    await waitFor(() => friendLoads() > listLoads, { timeoutMs: 10_000, what: "the contact list reloaded" });
  });
});
