// The calls tab of the real program against the stand-ins, signed in as
// Alice: a code typed in lower case into the join prompt reaches the root's
// meeting controller in its display form, and meetings another person
// starts and ends show up through the server's pushes alone (the tab does
// not poll).
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { PERSONAL_TENANT_ID } from "../standin/records.ts";
import { recordSeam, seamCalls } from "./harness/appProbe.js";
import { signInThroughBrowser, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import { clickWhenReady } from "./harness/signedIn.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const { alice, bob } = SEED.users;

let standins: Standins;
let standinsUp = false;
let driven: WebDriverSession;

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  standinsUp = true;
  installTestBrowser(session().home);
  driven = await session().openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await clickWhenReady(driven, '.sidebar-tab[data-tab="calls"]', "the calls tab");
  // The seed's calls: the tab has loaded once they show.
  await waitInPage(driven, `return document.querySelectorAll(".call-log-row").length === 3;`, "the seeded calls");
}, 120_000);

afterAll(async () => {
  if (standinsUp) await standins.stop();
});

/** The texts of the rows of each section as shown now. */
function shownMeetings(): Promise<{ live: string[]; recent: string[] }> {
  return driven.executeSync(`
    const line = (row) => row.querySelector(".channel-name").textContent + " | " + row.querySelector(".channel-preview").textContent;
    return {
      live: [...document.querySelectorAll(".calls-tab .live-meeting-row")].map(line),
      recent: [...document.querySelectorAll(".calls-tab .recent-meeting-row")].map(line),
    };
  `) as Promise<{ live: string[]; recent: string[] }>;
}

describe("joining by code", () => {
  it("shows a typed code in its display form and hands that form to the meeting controller", async () => {
    await recordSeam(driven, "joinMeeting");
    await clickWhenReady(driven, ".meeting-code-row", "the join row");
    const shown = await waitInPage<string>(
      driven,
      `const field = document.querySelector(".prompt-modal-input");
       if (field === null) return null;
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
       field.dispatchEvent(new Event("input", { bubbles: true }));
       return field.value;`,
      "the join prompt's field",
      { args: ["k7hm4x"] },
    );
    expect(shown).toBe("K7H-M4X");
    await clickWhenReady(driven, ".prompt-modal-actions .primary", "the join button");
    await waitInPage(driven, `return document.querySelector(".prompt-modal") === null;`, "the prompt closed");
    expect(await seamCalls(driven, "joinMeeting")).toEqual([["", "K7H-M4X", alice]]);
  });
});

describe("meetings pushed by the server", () => {
  it("lists a meeting Bob starts for Alice, then moves it to the history once it ends", async () => {
    expect(await shownMeetings()).toEqual({ live: [], recent: [] });
    const created = standins.control.rpcAs(bob, "createMeeting", {
      title: "Harbour talk",
      tenant_id: PERSONAL_TENANT_ID,
      user_ids: [alice],
    });
    if (!("result" in created)) throw new Error(`createMeeting refused: ${JSON.stringify(created.error)}`);
    const meetingId = (created.result.meeting as { id: string }).id;

    // meeting.list_changed: the invitation, with nobody in it yet.
    await waitInPage(driven, `return document.querySelector(".live-meeting-row") !== null;`, "the live meeting");
    expect(await shownMeetings()).toEqual({ live: ["Harbour talk | Invited by Bob"], recent: [] });

    // meeting.ended: out of the meetings in progress, into the history.
    standins.control.endMeeting(meetingId);
    await waitInPage(driven, `return document.querySelector(".recent-meeting-row") !== null;`, "the ended meeting");
    expect(await shownMeetings()).toEqual({ live: [], recent: ["Harbour talk | Meeting · 0 min · 0 people"] });
  });
});
