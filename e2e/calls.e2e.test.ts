// Voice calls between two real programs, Alice's and Bob's, each at its own
// desktop with the engine's test media, through the stand-ins' call relay:
// Alice calls from Bob's profile, Bob's screen rings, and what each screen
// shows, the media each engine receives, the connection reports the server
// gets and the clean-up on both sides are checked as the call is accepted
// and hung up, and as a second one is declined.
import { describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { clickWhenReady } from "./harness/signedIn.js";
import { iceCanWork, useCallsProbe } from "./harness/callsProbe.js";
import { keepScreens, useTwoPrograms, type Desk } from "./harness/twoPrograms.js";
import { sleep, waitFor } from "./harness/wait.js";

const { alice, bob } = SEED.users;

const pair = useTwoPrograms([alice, bob], { args: ["--test-media"] });
const { inboundAudio, waitForNoConnection } = useCallsProbe();

/** What a call screen shows: the name, the status line and the titles of its call buttons. */
interface ShownCall {
  name: string;
  status: string;
  buttons: string[];
}

const SHOWN_CALL = `
const screen = document.querySelector('[data-part="call-screen"]');
if (screen === null) return document.querySelector('[data-part="mini-tile"]') === null ? null : "minimised";
return {
  name: screen.querySelector('[data-part="name"]')?.textContent ?? "",
  status: screen.querySelector('[data-part="status"]')?.textContent ?? "",
  buttons: [...screen.querySelectorAll('[data-part="controls"] button[title]')].map((button) => button.title),
};`;

/** Whole minutes of at least two digits, a colon and two digits of seconds. */
const DURATION = /^\d{2,}:\d{2}$/;

async function shownCall(desk: Desk): Promise<ShownCall | null> {
  const shown = (await desk.driven.executeSync(SHOWN_CALL)) as ShownCall | "minimised" | null;
  if (shown === "minimised") throw new Error("the call screen was minimised");
  return shown;
}

/** Waits until the desk's call screen passes `check`; answers what it showed. */
async function waitForCall(desk: Desk, check: (shown: ShownCall) => boolean, what: string): Promise<ShownCall> {
  let last: ShownCall | null = null;
  return waitFor(
    async () => {
      last = await shownCall(desk);
      return last !== null && check(last) ? last : null;
    },
    { timeoutMs: 30_000, intervalMs: 100, what, detail: () => `shown: ${JSON.stringify(last)}` },
  );
}

async function waitForNoCall(desk: Desk, what: string): Promise<void> {
  let last: ShownCall | null = null;
  await waitFor(
    async () => {
      last = await shownCall(desk);
      return last === null;
    },
    { timeoutMs: 30_000, intervalMs: 100, what, detail: () => `shown: ${JSON.stringify(last)}` },
  );
}

/** Presses the call screen's button with this title. */
function press(desk: Desk, title: string): Promise<void> {
  return clickWhenReady(desk.driven, `[data-part="call-screen"] button[title="${title}"]`, `the "${title}" button`);
}

/** Alice opens Bob's profile from her contact list and confirms a voice call. */
async function aliceCallsBob(desk: Desk): Promise<void> {
  await clickWhenReady(desk.driven, '.sidebar-tab[data-tab="contacts"]', "the contacts tab");
  await clickWhenReady(desk.driven, `.contact-item[data-user-id="${bob}"]`, "Bob's row");
  await clickWhenReady(desk.driven, ".user-profile-pane .profile-call", "the profile's voice call button");
  await clickWhenReady(desk.driven, ".prompt-modal-actions .primary", "the call confirmation");
}

describe.runIf(iceCanWork)("a voice call between Alice's and Bob's programs", () => {
  it("rings at Bob's, connects both ways once he accepts, and closes both screens when Alice hangs up", async () => {
    const [aliceDesk, bobDesk] = pair().desks;
    const reportsBefore = pair().standins.control.callReports().length;
    await aliceCallsBob(aliceDesk);

    expect(await waitForCall(bobDesk, (shown) => shown.status !== "", "Bob's call screen")).toEqual({
      name: "Alice",
      status: "Incoming Voice call",
      buttons: ["Decline", "Accept"],
    });
    expect(await shownCall(aliceDesk)).toEqual({
      name: "Bob",
      status: "Connecting...",
      buttons: ["Mute", "Mute sound", "End call"],
    });
    await keepScreens([aliceDesk, bobDesk], "call-ringing");

    await press(bobDesk, "Accept");
    // A voice call: no camera button, and the duration counts up on both screens.
    for (const desk of [aliceDesk, bobDesk]) {
      const first = await waitForCall(desk, (shown) => DURATION.test(shown.status), "a call duration");
      expect(first.buttons).toEqual(["Mute", "Mute sound", "End call"]);
      await waitForCall(
        desk,
        (shown) => DURATION.test(shown.status) && shown.status !== first.status,
        `the duration to move on from ${first.status}`,
      );
    }

    await keepScreens([aliceDesk, bobDesk], "call-connected");

    const before = [await inboundAudio(aliceDesk), await inboundAudio(bobDesk)];
    await sleep(3000);
    const after = [await inboundAudio(aliceDesk), await inboundAudio(bobDesk)];
    for (const side of [0, 1]) {
      expect(after[side], `side ${side} holds one connection`).toHaveLength(1);
      expect(after[side][0].connection).toBe(before[side][0].connection);
      expect(after[side][0].packets, `side ${side} receives audio`).toBeGreaterThan(before[side][0].packets);
    }

    // One report from each side, for the same call, over the machine's own address.
    const reports = pair().standins.control.callReports().slice(reportsBefore);
    expect(reports.map((report) => report.user_id).sort()).toEqual([alice, bob].sort());
    expect(new Set(reports.map((report) => report.call_id)).size).toBe(1);
    expect(reports.map((report) => report.ice_type)).toEqual(["host", "host"]);

    await press(aliceDesk, "End call");
    await waitForNoCall(aliceDesk, "Alice's call screen to close");
    await waitForNoCall(bobDesk, "Bob's call screen to close");
    await waitForNoConnection(aliceDesk);
    await waitForNoConnection(bobDesk);
    // Once per side, however long the call ran.
    expect(pair().standins.control.callReports()).toHaveLength(reportsBefore + 2);
  }, 120_000);

  it("tells Alice her call was declined when Bob declines it, and closes both screens", async () => {
    const [aliceDesk, bobDesk] = pair().desks;
    const reportsBefore = pair().standins.control.callReports().length;
    await aliceCallsBob(aliceDesk);
    await waitForCall(bobDesk, (shown) => shown.status === "Incoming Voice call", "Bob's screen to ring");

    await press(bobDesk, "Decline");
    const answer = await waitForCall(aliceDesk, (shown) => shown.status !== "Connecting...", "Alice's answer");
    expect({ name: answer.name, status: answer.status }).toEqual({ name: "Bob", status: "Declined" });
    await keepScreens([aliceDesk], "call-declined");
    await waitForNoCall(aliceDesk, "Alice's call screen to close");
    await waitForNoCall(bobDesk, "Bob's call screen to close");
    await waitForNoConnection(aliceDesk);
    await waitForNoConnection(bobDesk);
    expect(pair().standins.control.callReports()).toHaveLength(reportsBefore);
  }, 120_000);
});
