// The board screen in Chromium against the stand-ins, as the seed's users
// see the team channel's boards.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startStandins, type Standins } from "../../standin/index.ts";
import { openBoardScreen } from "./harness/boardScreen";
import { useChromium } from "./harness/chromium";

const browser = useChromium();
let standins: Standins;

beforeAll(async () => {
  standins = await startStandins();
});

afterAll(async () => {
  await standins.stop();
});

describe("board screen", () => {
  it("opens for two users at once, each signed in as themselves", async () => {
    const alice = await openBoardScreen(browser(), standins, { user: "alice" });
    const bob = await openBoardScreen(browser(), standins, { user: "bob" });
    try {
      for (const screen of [alice, bob]) {
        await screen.page.waitForSelector(".board-screen-overlay", { state: "attached" });
        expect(screen.errors).toEqual([]);
      }
    } finally {
      await alice.close();
      await bob.close();
    }
  });
});
