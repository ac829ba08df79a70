// Calls between two real programs, Alice's and Bob's, each at its own
// desktop with the engine's test media, through the stand-ins' call relay:
// Alice calls from Bob's profile, Bob's screen rings, and what each screen
// shows, the media each engine receives, the connection reports the server
// gets and the clean-up on both sides are checked as a voice call is
// accepted and hung up, and as a second one is declined; a video call shows
// both pictures on both screens, lit, follows the camera going off and on,
// and ends for both.
import { expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { clickWhenReady } from "./harness/signedIn.js";
import { describeWithIce, useCallsProbe } from "./harness/callsProbe.js";
import { keepScreens, screenLuminance, useTwoPrograms, type Desk, type ScreenRect } from "./harness/twoPrograms.js";
import { sleep, waitFor } from "./harness/wait.js";

const { alice, bob, dave } = SEED.users;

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

/** Alice opens someone's profile (Bob's) from her contact list and confirms a voice (or video) call. */
async function aliceCallsBob(desk: Desk, kind: "voice" | "video" = "voice", callee: string = bob): Promise<void> {
  await clickWhenReady(desk.driven, '.sidebar-tab[data-tab="contacts"]', "the contacts tab");
  await clickWhenReady(desk.driven, `.contact-item[data-user-id="${callee}"]`, "the callee's row");
  const button = kind === "voice" ? ".profile-call" : ".profile-video";
  await clickWhenReady(desk.driven, `.user-profile-pane ${button}`, `the profile's ${kind} call button`);
  await clickWhenReady(desk.driven, ".prompt-modal-actions .primary", "the call confirmation");
}

/**
 * Where the call screen's pictures are on the screen, by part: the middle
 * of each canvas, away from the gradient over the full-window picture's
 * top and bottom and from the small frame's border.
 */
const CALL_PICTURES = `
const pictures = {};
for (const canvas of document.querySelectorAll('[data-part="call-screen"] canvas[data-part]')) {
  const box = canvas.getBoundingClientRect();
  if (box.width === 0 || box.height === 0 || canvas.width === 0) continue;
  pictures[canvas.dataset.part] = {
    x: window.screenX + box.left + box.width * 0.3,
    y: window.screenY + box.top + box.height * 0.35,
    width: box.width * 0.4,
    height: box.height * 0.2,
  };
}
return pictures;`;

type CallPictures = Partial<Record<"remote-picture" | "own-picture", ScreenRect>>;

// The test camera's field is a slate blue (about 100); the call screen's
// background is about 25, a black picture 0.
const LIT_LUMINANCE = 70;

/** Waits until the desk's call screen draws exactly these pictures, each lit on the screen. */
async function waitForPictures(desk: Desk, parts: (keyof CallPictures)[], what: string): Promise<void> {
  let last: Record<string, number> = {};
  await waitFor(
    async () => {
      const pictures = (await desk.driven.executeSync(CALL_PICTURES)) as CallPictures;
      const shown = Object.keys(pictures).sort();
      last = {};
      for (const [part, rect] of Object.entries(pictures)) last[part] = await screenLuminance(desk, rect);
      return shown.join() === [...parts].sort().join() && Object.values(last).every((value) => value > LIT_LUMINANCE);
    },
    { timeoutMs: 30_000, intervalMs: 250, what, detail: () => `luminance by picture: ${JSON.stringify(last)}` },
  );
}

describeWithIce("a voice call between Alice's and Bob's programs", () => {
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

  it("shows both pictures on both screens once Bob accepts a video call, follows Alice's camera off and on, and ends for both", async () => {
    const [aliceDesk, bobDesk] = pair().desks;
    await aliceCallsBob(aliceDesk, "video");
    expect(await waitForCall(bobDesk, (shown) => shown.status !== "", "Bob's call screen")).toEqual({
      name: "Alice",
      status: "Incoming Video call",
      buttons: ["Decline", "Accept"],
    });
    await press(bobDesk, "Accept");

    const videoButtons = ["Mute", "Turn camera off", "Mute sound", "End call"];
    for (const desk of [aliceDesk, bobDesk]) {
      // The other person's picture fills the window: the corner box counts the duration.
      await waitInPage(
        desk.driven,
        `return /^\\d{2,}:\\d{2}$/.test(document.querySelector('[data-part="corner-info"] [data-part="duration"]')?.textContent ?? "");`,
        `${desk.name}'s call to connect`,
      );
      // Connected, the screen shows the other person full-window and the own camera in the small frame.
      await waitForPictures(desk, ["remote-picture", "own-picture"], `both pictures lit at ${desk.name}'s`);
    }
    await keepScreens([aliceDesk, bobDesk], "video-call-connected");
    const before = [await inboundAudio(aliceDesk), await inboundAudio(bobDesk)];
    for (const side of [0, 1]) expect(before[side], `side ${side} holds one connection`).toHaveLength(1);

    await press(aliceDesk, "Turn camera off");
    // Bob sees Alice's name and the camera-off mark where her picture was; his own stays.
    await waitForPictures(bobDesk, ["own-picture"], "Bob's screen without Alice's picture");
    const bobShows = await waitForCall(bobDesk, (shown) => shown.name === "Alice", "Alice's name at Bob's");
    expect(bobShows.buttons).toEqual(videoButtons);
    expect(
      await bobDesk.driven.executeSync(
        `return document.querySelector('[data-part="top-info"] [data-part="camera-off"]') !== null;`,
      ),
    ).toBe(true);
    // Alice sees Bob full-window; her small frame shows her avatar instead of the camera.
    await waitForPictures(aliceDesk, ["remote-picture"], "Alice's screen without her own picture");
    expect((await shownCall(aliceDesk))?.buttons).toEqual(["Mute", "Turn camera on", "Mute sound", "End call"]);
    await keepScreens([aliceDesk, bobDesk], "video-call-camera-off");

    await press(aliceDesk, "Turn camera on");
    for (const desk of [aliceDesk, bobDesk])
      await waitForPictures(desk, ["remote-picture", "own-picture"], `both pictures back at ${desk.name}'s`);
    expect((await shownCall(aliceDesk))?.buttons).toEqual(videoButtons);
    // The same connection carries on: turning the camera off never renegotiates.
    const after = [await inboundAudio(aliceDesk), await inboundAudio(bobDesk)];
    for (const side of [0, 1]) expect(after[side].map((open) => open.connection)).toEqual([before[side][0].connection]);

    await press(bobDesk, "End call");
    await waitForNoCall(bobDesk, "Bob's call screen to close");
    await waitForNoCall(aliceDesk, "Alice's call screen to close");
    await waitForNoConnection(aliceDesk);
    await waitForNoConnection(bobDesk);
  }, 150_000);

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

  it("ends a call nobody can answer after the ring time-out: Dave's program is not running", async () => {
    const [aliceDesk] = pair().desks;
    await aliceCallsBob(aliceDesk, "voice", dave);
    expect((await shownCall(aliceDesk))?.status).toBe("Connecting...");
    await sleep(55_000);
    expect((await shownCall(aliceDesk))?.status, "still ringing before 60 s").toBe("Connecting...");
    await waitForNoCall(aliceDesk, "Alice's call screen to close after 60 s");
    await waitForNoConnection(aliceDesk);
  }, 150_000);
});
