// A call between two programs, each with its own home, session bus,
// keyring and display, and the test media: the test relays the offer, the
// answer and the candidates between their pages, as the signalling server
// would. Both connect, packets grow on both sides, each draws the other's
// picture on a canvas, and closing one side ends the other's connection.
import { afterAll, beforeAll, expect, it } from "vitest";

import { waitForBridge } from "./harness/bridge.js";
import { describeWithIce } from "./harness/ice.js";
import type { Json } from "./harness/json.js";
import { callPageModule, servePageModule, type ServedModule } from "./harness/pageModule.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const sessions = [useTestSession(), useTestSession()];
const driven: WebDriverSession[] = [];
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/rtc-probe/probe.ts");
  for (const session of sessions) {
    const program = await session().openProgram(["--test-media"]);
    driven.push(program);
    await waitForBridge(program);
  }
});
afterAll(async () => {
  for (const [i, program] of driven.entries()) await sessions[i]().closeProgram(program);
  await probe?.stop();
});

function call<T>(side: number, name: string, ...args: Json[]): Promise<T> {
  return callPageModule<T>(driven[side], probe, name, args).catch((error: unknown) => {
    throw new Error(`side ${side}: ${String(error)}`);
  });
}

interface SideState {
  connection: string;
  ice: string;
  pictured: boolean;
}

// The relay: each side's new candidates to the other.
async function relayCandidates(): Promise<void> {
  for (const from of [0, 1]) {
    const found = await call<Json[]>(from, "foundCandidates");
    if (found.length > 0) await call(1 - from, "addCandidates", found);
  }
}

describeWithIce("a call between two programs", () => {
  it("connects, sends both ways, draws each remote picture and ends on both sides", async () => {
    await call(0, "openSide");
    await call(1, "openSide");
    const offer = await call<Json>(0, "makeOffer");
    const answer = await call<Json>(1, "takeOffer", offer);
    await call(0, "takeAnswer", answer);

    let states: SideState[] = [];
    await waitFor(
      async () => {
        await relayCandidates();
        states = [await call<SideState>(0, "sideState"), await call<SideState>(1, "sideState")];
        return states.every((s) => s.connection === "connected" && s.pictured);
      },
      {
        timeoutMs: 30_000,
        intervalMs: 200,
        what: "both sides connected and drawing",
        detail: () => JSON.stringify(states),
      },
    );

    const before = [await call<number[]>(0, "inbound"), await call<number[]>(1, "inbound")];
    await sleep(3000);
    const after = [await call<number[]>(0, "inbound"), await call<number[]>(1, "inbound")];
    expect(after[0][0]).toBeGreaterThan(before[0][0]);
    expect(after[1][0]).toBeGreaterThan(before[1][0]);

    for (const side of [0, 1]) {
      const first = await call<{ sum: number; lit: boolean }>(side, "pixels", "remote");
      expect(first.lit).toBe(true);
      let changed = false;
      for (let i = 0; i < 20 && !changed; i++) {
        await sleep(150);
        changed = (await call<{ sum: number }>(side, "pixels", "remote")).sum !== first.sum;
      }
      expect(changed, `side ${side}'s remote picture moves`).toBe(true);
    }

    await call(0, "closeSide");
    let other: SideState | null = null;
    await waitFor(
      async () => {
        other = await call<SideState>(1, "sideState");
        // Keepalives go unanswered: about 50 s on the engine, as consent
        // checks take in a browser.
        return other.connection !== "connected" && other.connection !== "connecting";
      },
      {
        timeoutMs: 90_000,
        intervalMs: 250,
        what: "the other side's connection to end",
        detail: () => JSON.stringify(other),
      },
    );
  }, 180_000);
});
