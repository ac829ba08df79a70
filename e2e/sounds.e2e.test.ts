// The message sounds and the incoming ring in the real program (WebKitGTK):
// a received message asks the shell to play its sound, the shell declines,
// and the page plays its built-in file through Web Audio; the ring's audio
// context runs without any user gesture.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { EffectReport, RingReport } from "./fixtures/sound-probe/probe.ts";
import { waitForBridge } from "./harness/bridge.js";
import type { Json } from "./harness/json.js";
import { servePageModule, type ServedModule } from "./harness/pageModule.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

// The session has no sound card: OpenAL's null output gives the engine's
// audio sink somewhere to play to, on a real clock.
const session = useTestSession({ env: { ALSOFT_DRIVERS: "null" } });
let driven: WebDriverSession;
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/sound-probe/probe.ts");
  driven = await session().openProgram();
  await waitForBridge(driven);
});
afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await probe?.stop();
});

// Runs in the page: imports the probe and calls one of its functions.
const CALL_PROBE = `
const [url, name, args, done] = arguments;
import(url)
  .then((probe) => probe[name](...args))
  .then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error: String(error && error.name) + ": " + String(error && error.message) }),
  );`;

async function call<T>(name: string, ...args: Json[]): Promise<T> {
  const answer = (await driven.executeAsync(CALL_PROBE, [probe.url, name, args])) as
    { ok: true; value: T } | { ok: false; error: string };
  if (!answer.ok) throw new Error(`${name} rejected: ${answer.error}`);
  return answer.value;
}

describe("sound effects", () => {
  it("ask the shell, which declines, and play the page's own file to its end", async () => {
    const report = await call<EffectReport>("receivedSound");
    expect(report.messages).toEqual([{ cmd: "play_sound", args: { name: "received" }, answer: false }]);
    expect(report.played).toEqual([
      { volume: expect.closeTo(0.4, 5) as number, ended: true, duration: expect.closeTo(0.485, 2) as number },
    ]);
    expect(report.contextAfter).toBe("suspended");
  });
});

describe("incoming ring", () => {
  it("runs its audio context without a user gesture and closes it on stop", async () => {
    const report = await call<RingReport>("incomingRing");
    expect(report).toEqual({ running: ["running"], clockMoved: true, stopped: ["closed"] });
  });
});
