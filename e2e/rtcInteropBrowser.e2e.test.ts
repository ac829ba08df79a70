// The engine in the real program (test media) in a call with Debian's
// Chromium, headless with its fake camera and microphone: a peer we did not
// write. Once Chromium offers and the program answers as a callee does
// (its media added after the offer), once the program offers; each time
// both connect, packets of both kinds grow on both sides, Chromium decodes
// the program's video and the program draws Chromium's picture.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";

import type { BrowserRtp, BrowserState } from "./fixtures/rtc-interop/browserSide.js";
import type { RtpCounts, SideState } from "./fixtures/rtc-interop/programSide.js";
import { waitForBridge } from "./harness/bridge.js";
import { candidateEnd, growth, relayCandidates, type ModuleCall } from "./fixtures/rtc-interop/relay.js";
import { describeWithIce } from "./harness/ice.js";
import type { Json } from "./harness/json.js";
import { callPageModule, servePageModule, type ServedModule } from "./harness/pageModule.js";
import { useTestSession } from "./harness/vitest.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { launchChromium } from "./screens/harness/chromium.js";

const CHROMIUM_FLAGS = [
  "--use-fake-ui-for-media-stream",
  "--use-fake-device-for-media-stream",
  // Plain host addresses in the candidates: libnice resolves no mDNS names.
  "--disable-features=WebRtcHideLocalIpsWithMdns",
];

const session = useTestSession();
let driven: WebDriverSession;
let programModule: ServedModule;
let browserModule: ServedModule;
let chromiumHome = "";
let browser: Browser | null = null;
let page: Page;

beforeAll(async () => {
  programModule = await servePageModule("e2e/fixtures/rtc-interop/programSide.ts");
  browserModule = await servePageModule("e2e/fixtures/rtc-interop/browserSide.ts");
  driven = await session().openProgram(["--test-media"]);
  await waitForBridge(driven);
  chromiumHome = mkdtempSync(join(tmpdir(), "halvoren-chromium-"));
  browser = await launchChromium(chromiumHome, CHROMIUM_FLAGS);
  page = await browser.newPage();
  // A loopback origin is a secure one: getUserMedia works there.
  await page.goto(browserModule.url);
}, 180_000);
afterAll(async () => {
  await browser?.close();
  if (chromiumHome) rmSync(chromiumHome, { recursive: true, force: true });
  await programModule?.stop();
  await browserModule?.stop();
});

const program: ModuleCall = <T>(name: string, ...args: Json[]) =>
  callPageModule<T>(driven, programModule, name, args).catch((error: unknown) => {
    throw new Error(`program: ${String(error)}`);
  });

const chromium: ModuleCall = async <T>(name: string, ...args: Json[]) => {
  const script = `import(${JSON.stringify(browserModule.url)}).then((m) => m[${JSON.stringify(name)}](...${JSON.stringify(args)}))`;
  try {
    return (await page.evaluate(script)) as T;
  } catch (error) {
    throw new Error(`chromium: ${name}: ${String(error)}`, { cause: error });
  }
};

interface Both {
  program: SideState;
  chromium: BrowserState;
  decoded: number;
}

async function connect(): Promise<void> {
  let last: Both | null = null;
  await waitFor(
    async () => {
      await relayCandidates(candidateEnd(program), candidateEnd(chromium));
      last = {
        program: await program<SideState>("state"),
        chromium: await chromium<BrowserState>("state"),
        decoded: (await chromium<BrowserRtp>("rtp")).framesDecoded,
      };
      return (
        last.program.connection === "connected" &&
        last.chromium.connection === "connected" &&
        last.program.remote.some((track) => track.kind === "video" && track.pictured) &&
        last.decoded > 0
      );
    },
    {
      timeoutMs: 30_000,
      intervalMs: 200,
      what: "both ends connected, each showing the other's video",
      detail: () => JSON.stringify(last),
    },
  );
}

async function expectMediaBothWays(): Promise<void> {
  const before = { program: await program<RtpCounts>("rtp"), chromium: await chromium<BrowserRtp>("rtp") };
  await sleep(3000);
  const after = { program: await program<RtpCounts>("rtp"), chromium: await chromium<BrowserRtp>("rtp") };
  const programGot = growth(before.program.inbound, after.program.inbound);
  const chromiumGot = growth(before.chromium.inbound, after.chromium.inbound);
  const detail = JSON.stringify({ before, after });
  for (const kind of ["audio", "video"]) {
    expect(programGot[kind] ?? 0, `program receives ${kind}: ${detail}`).toBeGreaterThan(0);
    expect(chromiumGot[kind] ?? 0, `chromium receives ${kind}: ${detail}`).toBeGreaterThan(0);
  }
  expect(after.chromium.framesDecoded).toBeGreaterThan(before.chromium.framesDecoded);
  // The test tone decodes to sound, not silence.
  expect(after.chromium.samplesReceived).toBeGreaterThan(before.chromium.samplesReceived);
  expect(after.chromium.audioEnergy).toBeGreaterThan(before.chromium.audioEnergy);
  expect(after.chromium.codecs).toEqual({ audio: "audio/opus", video: "video/vp8" });
}

describeWithIce("the engine in a call with Chromium", () => {
  it("answers Chromium's offer, its own media added after the offer, and media flows both ways", async () => {
    await program("open");
    await chromium("open");
    const offer = await chromium<Json>("makeOffer");
    await program("takeOffer", offer);
    await program("addMedia");
    const answer = await program<Json>("makeAnswer");
    await chromium("takeAnswer", answer);
    await connect();
    await expectMediaBothWays();
    const state = await program<SideState>("state");
    expect(state.remote.map((track) => track.kind).sort()).toEqual(["audio", "video"]);
    expect((await chromium<BrowserState>("state")).remoteKinds.sort()).toEqual(["audio", "video"]);
  }, 120_000);

  it("offers to Chromium, which answers with its own media, and media flows both ways", async () => {
    await program("open");
    await chromium("open");
    await program("addMedia");
    const offer = await program<Json>("makeOffer");
    const answer = await chromium<Json>("takeOffer", offer);
    await program("takeAnswer", answer);
    await connect();
    await expectMediaBothWays();
  }, 120_000);

  afterAll(async () => {
    await program("close").catch(() => undefined);
    await chromium("close").catch(() => undefined);
  });
});
