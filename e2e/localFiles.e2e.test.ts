// Local files played by the real program's media player through the shell's
// loopback endpoint: the player refuses file: and the shell's own scheme,
// and it seeks only on a server that answers byte ranges.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { Playback } from "./fixtures/local-file-probe/probe.ts";
import { waitForBridge } from "./harness/bridge.js";
import type { Json } from "./harness/json.js";
import { makeVideo } from "./harness/mediaFixtures.js";
import { callPageModule, servePageModule, type ServedModule } from "./harness/pageModule.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
let driven: WebDriverSession;
let probe: ServedModule;
let clip: string;
let unchosen: string;

beforeAll(async () => {
  const { cacheHome, home } = session().home;
  // The program's cache is the page's own: the endpoint serves it.
  const folder = join(cacheHome, APP_IDENTIFIER, "video_out");
  mkdirSync(folder, { recursive: true });
  // Four seconds of bright bars and a tone; mp4mux writes the index at the
  // end, so the player has to ask for the end before it can play.
  clip = await makeVideo(folder, "test clip #1.mp4", { width: 320, height: 240, seconds: 4, pattern: "smpte" });
  // A file of the user's that was never picked or dropped.
  unchosen = join(home, "private.mp4");
  writeFileSync(unchosen, "private");
  probe = await servePageModule("e2e/fixtures/local-file-probe/probe.ts");
  driven = await session().openProgram();
  await waitForBridge(driven);
}, 120_000);

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await probe?.stop();
});

function call<T>(name: string, ...args: Json[]): Promise<T> {
  return callPageModule<T>(driven, probe, name, args);
}

describe("a local video", () => {
  it("plays and seeks through the loopback endpoint", async () => {
    const playback = await call<Playback>("playAndSeek", clip, 3);
    expect(playback.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{64}\/.*\/test%20clip%20%231\.mp4$/);
    expect(playback.duration).toBeCloseTo(4, 0);
    expect(playback.playedTo).toBeGreaterThanOrEqual(0.5);
    expect(Math.abs(playback.seekedTo - 3)).toBeLessThan(0.1);
    // The frame could be read back: the endpoint let the page's origin in.
    expect(playback.framePixels).toBeGreaterThan(0);
  });

  it("answers the page's byte ranges and nothing it may not read", async () => {
    expect(await call("fetchStatus", clip, "bytes=4-7")).toEqual({ status: 206, body: "ftyp" });
    expect(await call("fetchStatus", unchosen, "bytes=0-3")).toEqual({ status: 404, body: "" });
  });
});
