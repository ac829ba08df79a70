// Where a meeting's remote voices play, in two real programs with the
// engine's test media, each desk with a sound server of its own holding two
// outputs: Alice's audio output control lists both, and choosing the second
// moves the engine's playback of Bob's voice onto it while it plays.
import { describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { describeWithIce, useCallsProbe } from "./harness/callsProbe.js";
import { names, typeInto, waitForMeeting, leave } from "./harness/meeting.js";
import { clickWhenReady } from "./harness/signedIn.js";
import { playingStreams, sinkLevel, SOUND_SINKS, soundServerMissing, type PlayingStream } from "./harness/sound.js";
import { keepScreens, useTwoPrograms, type Desk } from "./harness/twoPrograms.js";
import { waitFor } from "./harness/wait.js";

const { alice, bob } = SEED.users;
const [desk, headset] = SOUND_SINKS;

const underCi = process.env.CI === "true" || process.env.CI === "1";
const missing = await soundServerMissing();
if (missing !== null && !underCi) console.warn(`meeting audio output tests skipped: ${missing}`);

// Under CI a missing sound server fails the tests (useTwoPrograms cannot
// start the desks); elsewhere they are skipped, saying why.
describe.runIf(missing === null || underCi)(`meeting audio output${missing === null ? "" : ` (${missing})`}`, () => {
  const pair = useTwoPrograms([alice, bob], { args: ["--test-media"], sound: true });
  const { waitForInboundAudio, waitForNoConnection } = useCallsProbe();

  /** The streams Alice's program plays (the engine's own: WebKit's processes play none in a meeting). */
  async function programStreams(at: Desk): Promise<PlayingStream[]> {
    const pids = new Set(at.session.programProcesses().map((p) => p.pid));
    return (await playingStreams(at.session.env)).filter((stream) => stream.pid !== null && pids.has(stream.pid));
  }

  async function waitForStreamOn(at: Desk, sink: string): Promise<PlayingStream> {
    let last: PlayingStream[] = [];
    return waitFor(
      async () => {
        last = await programStreams(at);
        return last.length === 1 && last[0].sink === sink && !last[0].corked ? last[0] : null;
      },
      {
        timeoutMs: 15_000,
        intervalMs: 200,
        what: `one stream of the engine on ${sink}`,
        detail: () => JSON.stringify(last),
      },
    );
  }

  const MENU_ROWS = `
const rows = [...document.querySelectorAll(".meeting-output-menu .meeting-output-row")];
return rows.length === 0 ? null : rows.map((row) => ({
  name: row.querySelector(".meeting-output-name")?.textContent ?? "",
  checked: row.getAttribute("aria-checked") === "true",
}));`;

  describeWithIce("with remote audio", () => {
    it("lists the desk's outputs and plays the other's voice on the one chosen", async () => {
      const [aliceDesk, bobDesk] = pair().desks;
      await clickWhenReady(aliceDesk.driven, ".sidebar-compose .sidebar-header-btn", "the compose button");
      await clickWhenReady(aliceDesk.driven, ".sidebar-compose-menu [role=menuitem].accent", "Video meeting");
      await typeInto(aliceDesk, ".modal-search", "Output check");
      await clickWhenReady(aliceDesk.driven, `.modal-user-item[data-user-id="${bob}"]`, "Bob's row");
      await clickWhenReady(aliceDesk.driven, ".modal-create-btn", "the start button");
      await waitForMeeting(aliceDesk, (shown) => shown.tiles.length > 0, "Alice's meeting");
      await clickWhenReady(bobDesk.driven, '.sidebar-tab[data-tab="calls"]', "Bob's calls tab");
      await clickWhenReady(bobDesk.driven, ".live-meeting-row", "the meeting Bob is invited to");
      expect(names(await waitForMeeting(aliceDesk, (s) => s.tiles.length === 2, "Bob in Alice's meeting"))).toEqual([
        "Me",
        "Bob",
      ]);
      await waitForInboundAudio(aliceDesk);

      // Before any choice Bob's voice plays on the default output, and is heard there.
      await waitForStreamOn(aliceDesk, desk.name);
      expect(await sinkLevel(aliceDesk.session.env, desk.name), "the default output's sound").toBeGreaterThan(0.01);

      await clickWhenReady(aliceDesk.driven, ".meeting-output .meeting-control-button", "the audio output control");
      const rows = await waitFor(
        async () => (await aliceDesk.driven.executeSync(MENU_ROWS)) as { name: string; checked: boolean }[] | null,
        { timeoutMs: 10_000, intervalMs: 100, what: "the audio output menu" },
      );
      expect(rows).toEqual([
        { name: desk.label, checked: true },
        { name: headset.label, checked: false },
      ]);
      await keepScreens([aliceDesk], "meeting-output-menu");

      await waitInPage(
        aliceDesk.driven,
        `const row = [...document.querySelectorAll(".meeting-output-menu .meeting-output-row")]
           .find((r) => r.querySelector(".meeting-output-name")?.textContent === arguments[0]);
         if (row === undefined) return false;
         row.click();
         return true;`,
        "the second output's row",
        { args: [headset.label] },
      );
      await waitForStreamOn(aliceDesk, headset.name);
      expect(await sinkLevel(aliceDesk.session.env, headset.name), "the chosen output's sound").toBeGreaterThan(0.01);
      expect(await sinkLevel(aliceDesk.session.env, desk.name), "the output left").toBeLessThan(0.001);
      await waitInPage(
        aliceDesk.driven,
        `return document.querySelector(".meeting-output .meeting-control-label")?.textContent === arguments[0];`,
        "the control to name the chosen output",
        { args: [headset.label] },
      );
      await keepScreens([aliceDesk], "meeting-output-chosen");

      await leave(bobDesk);
      await waitForNoConnection(bobDesk);
      await leave(aliceDesk);
      await waitForNoConnection(aliceDesk);
    }, 150_000);
  });
});
