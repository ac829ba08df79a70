// Pictures of the real-time engine on the page's canvases, in the real
// program with the test media: the own camera's preview, and a call
// between two connections of the page whose remote picture is drawn. The
// page decodes the engine's VP8 frames itself (the web engine plays no
// stream), so what is checked is the canvas: lit, and changing.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitForBridge } from "./harness/bridge.js";
import { iceTestsRun, requireIce } from "./harness/ice.js";
import type { Json } from "./harness/json.js";
import { callPageModule, servePageModule, type ServedModule } from "./harness/pageModule.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
let driven: WebDriverSession;
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/rtc-probe/probe.ts");
  driven = await session().openProgram(["--test-media"]);
  await waitForBridge(driven);
});
afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await probe?.stop();
});

function call<T>(name: string, ...args: Json[]): Promise<T> {
  return callPageModule<T>(driven, probe, name, args);
}

interface Pixels {
  sum: number;
  lit: boolean;
  width: number;
  height: number;
}

// The test picture's ball moves: two looks a little apart differ.
async function expectMovingPicture(canvas: string): Promise<void> {
  const first = await call<Pixels>("pixels", canvas);
  expect(first.lit).toBe(true);
  let changed = false;
  for (let i = 0; i < 20 && !changed; i++) {
    await sleep(150);
    changed = (await call<Pixels>("pixels", canvas)).sum !== first.sum;
  }
  expect(changed).toBe(true);
}

describe("video on the page's canvases", () => {
  it("the web engine decodes VP8 with WebCodecs", async () => {
    expect(await call("codecs")).toEqual({ decoder: true, vp8: true });
  });

  it("draws the own camera, at the canvas's size, moving", async () => {
    await call("showOwnCamera");
    const shown = await call<Pixels>("pixels", "own");
    expect([shown.width, shown.height]).toEqual([160, 120]);
    await expectMovingPicture("own");
  });

  it.runIf(iceTestsRun)("draws the remote picture of a connected call, with packets growing", async () => {
    requireIce();
    const { states } = await call<{ states: string[] }>("call");
    expect(states).toEqual(["connected", "connected"]);
    await expectMovingPicture("remote");
    const before = await call<number[]>("inbound");
    await sleep(1500);
    const after = await call<number[]>("inbound");
    expect(after[0]).toBeGreaterThan(before[0]);
    expect(after[1]).toBeGreaterThan(before[1]);
  });

  it("a reloaded page has none of the old page's pictures", async () => {
    const camera = await call<string>("showOwnCamera");
    const remote = iceTestsRun ? await call<{ remote: string; connection: number }>("call") : null;
    await driven.executeSync("window.__oldPage = true; location.reload();");
    await waitFor(async () => (await driven.executeSync("return window.__oldPage === undefined;")) === true, {
      timeoutMs: 20_000,
      what: "the page to reload",
    });
    await waitForBridge(driven);
    expect(await call<string>("openOld", camera)).toMatch(/^InvalidStateError: /);
    if (remote) expect(await call<string>("openOld", remote.remote, remote.connection)).toMatch(/^InvalidStateError: /);
  });
});
