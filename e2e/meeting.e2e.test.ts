// A two-person meeting between two real programs with the engine's test
// media, through the stand-ins' forwarding unit: Alice starts it from the
// new-conversation dialog with Bob invited, Bob joins from his calls tab,
// each engine receives the other's audio through the one connection it
// holds to the server, both pictures show lit on each screen, and leaving
// takes each side's tile and connection away.
import { expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { describeWithIce, useCallsProbe } from "./harness/callsProbe.js";
import { leave, names, typeInto, waitForMeeting } from "./harness/meeting.js";
import { clickWhenReady } from "./harness/signedIn.js";
import { keepScreens, screenLuminance, useTwoPrograms, type ScreenRect } from "./harness/twoPrograms.js";
import { sleep, waitFor } from "./harness/wait.js";

const { alice, bob } = SEED.users;

const pair = useTwoPrograms([alice, bob], { args: ["--test-media"] });
const { inboundAudio, waitForInboundAudio, waitForNoConnection } = useCallsProbe();

// Where each tile's picture is on the screen, once every tile draws one; a
// few pixels in from its edges, clear of the rounded corners.
const DRAWN_PICTURES = `
const canvases = [...document.querySelectorAll(".meeting-grid .meeting-tile-canvas")];
if (canvases.length !== arguments[0] || canvases.some((canvas) => !canvas.classList.contains("shown"))) return null;
return canvases.map((canvas) => {
  const box = canvas.getBoundingClientRect();
  return { x: window.screenX + box.left + 16, y: window.screenY + box.top + 16, width: box.width - 32, height: box.height - 32 };
});`;

// The test camera's field is a slate blue (about 100); a tile without a
// picture is about 45, a black picture 0.
const LIT_LUMINANCE = 70;

describeWithIce("a meeting of Alice and Bob", () => {
  it("carries each one's audio to the other through the server, and leaving ends each side's part", async () => {
    const [aliceDesk, bobDesk] = pair().desks;

    await clickWhenReady(aliceDesk.driven, ".sidebar-compose .sidebar-header-btn", "the compose button");
    await clickWhenReady(aliceDesk.driven, ".sidebar-compose-menu [role=menuitem].accent", "Video meeting in the menu");
    await typeInto(aliceDesk, ".modal-search", "Harbour sync");
    await clickWhenReady(aliceDesk.driven, `.modal-user-item[data-user-id="${bob}"]`, "Bob's row");
    await clickWhenReady(aliceDesk.driven, ".modal-create-btn", "the start button");
    expect(await waitForMeeting(aliceDesk, (shown) => shown.tiles.length > 0, "Alice's meeting")).toMatchObject({
      title: "Harbour sync",
      tiles: [{ name: "Me" }],
    });

    // Invited, Bob enters at once from the meeting the calls tab lists.
    await clickWhenReady(bobDesk.driven, '.sidebar-tab[data-tab="calls"]', "Bob's calls tab");
    await clickWhenReady(bobDesk.driven, ".live-meeting-row", "the meeting Bob is invited to");
    for (const [desk, other] of [
      [aliceDesk, "Bob"],
      [bobDesk, "Alice"],
    ] as const) {
      const shown = await waitForMeeting(desk, (s) => s.tiles.length === 2, `${desk.name}'s meeting with ${other}`);
      expect(names(shown)).toEqual(["Me", other]);
      expect(shown.title).toBe("Harbour sync");
      expect(shown.meta).toContain("Participants 2");
    }

    // Over 3 s, more of the other's audio comes in through the one connection to the server.
    const before = await Promise.all([waitForInboundAudio(aliceDesk), waitForInboundAudio(bobDesk)]).catch(
      (error: unknown) => {
        // Which publisher's packets the server got, and who pulled what.
        const meeting = [...pair().standins.world.meetings.rows.values()].find((row) => row.title === "Harbour sync");
        const forwarding = meeting === undefined ? null : pair().standins.control.meetingMedia(meeting.id);
        throw new Error(`${String(error)}\nforwarding: ${JSON.stringify(forwarding)}`, { cause: error });
      },
    );
    await sleep(3000);
    const after = [await inboundAudio(aliceDesk), await inboundAudio(bobDesk)];
    for (const side of [0, 1]) {
      expect(
        after[side].map((open) => open.connection),
        `side ${side}'s connections`,
      ).toEqual([before[side].connection]);
      expect(after[side][0].packets, `side ${side} receives audio`).toBeGreaterThan(before[side].packets);
    }
    // The other's test tone lights their tile's border.
    for (const desk of [aliceDesk, bobDesk])
      await waitForMeeting(
        desk,
        (shown) => shown.tiles[1]?.speaking === true,
        `the speaker's border at ${desk.name}'s`,
      );
    // Each screen shows both pictures lit, not only drawn: frames can reach
    // a canvas and still leave it black.
    for (const desk of [aliceDesk, bobDesk]) {
      const pictures = await waitFor(
        async () => (await desk.driven.executeSync(DRAWN_PICTURES, [2])) as ScreenRect[] | null,
        { timeoutMs: 30_000, intervalMs: 200, what: `both pictures drawn at ${desk.name}'s` },
      );
      for (const [i, picture] of pictures.entries())
        expect(await screenLuminance(desk, picture), `${desk.name}'s picture ${i + 1} on the screen`).toBeGreaterThan(
          LIT_LUMINANCE,
        );
    }
    await keepScreens([aliceDesk, bobDesk], "meeting-live");

    await leave(bobDesk);
    await waitForNoConnection(bobDesk);
    expect(names(await waitForMeeting(aliceDesk, (shown) => shown.tiles.length === 1, "Bob's tile to go"))).toEqual([
      "Me",
    ]);
    await leave(aliceDesk);
    await waitForNoConnection(aliceDesk);
  }, 150_000);
});
