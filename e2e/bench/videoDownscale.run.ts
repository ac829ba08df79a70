// Video conversion benchmark of the real program (run by
// bench/video_downscale_program.sh): `downscaleVideo` of a 10 s 1920 x 1080
// H.264/AAC clip in the program's page, streamed through the shell's file
// handles with the web engine's encoders, against a GStreamer pipeline doing
// the same conversion (decode, scale to 1280 x 720, openh264enc 2.5 Mbit/s,
// avenc_aac 128 kbit/s, mp4mux) in the same run, alternating. Target: the
// page within 5x GStreamer. Prints figures; asserts nothing.
import { mkdirSync, rmSync, statSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, it } from "vitest";

import type { ConversionRun } from "../fixtures/video-probe/probe.ts";
import { convertWithGstreamer } from "./gstreamerConversion.js";
import { waitForBridge } from "../harness/bridge.js";
import { servePageModule, type ServedModule } from "../harness/pageModule.js";
import { makeVideo } from "../harness/mediaFixtures.js";
import type { WebDriverSession } from "../harness/webdriver.js";
import { useTestSession } from "../harness/vitest.js";

const session = useTestSession();
const RUNS = Number(process.env.RUNS ?? 3);
const TARGET = 5;

let driven: WebDriverSession;
let probe: ServedModule;
let clip = "";

const CALL = `
const [url, name, args, done] = arguments;
import(url)
  .then((probe) => probe[name](...args))
  .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`;

async function call<T>(name: string, ...args: string[]): Promise<T> {
  const answer = (await driven.executeAsync(CALL, [probe.url, name, args])) as
    { ok: true; value: T } | { ok: false; error: string };
  if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
  return answer.value;
}

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/video-probe/probe.ts");
  driven = await session().openProgram();
  await waitForBridge(driven);
  // The program may read its own cache folder: the clip goes there.
  const folder = join(await call<string>("cacheDirectory"), "bench");
  mkdirSync(folder, { recursive: true });
  // Bright bars: a picture that needs its bit rate, so the smaller file is the converted one.
  clip = await makeVideo(folder, "clip-1080p-10s.mp4", { width: 1920, height: 1080, seconds: 10, pattern: "smpte" });
}, 300_000);
afterAll(async () => {
  await probe?.stop();
});

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

it("downscaleVideo of a 10 s 1080p clip against GStreamer", async () => {
  const page: number[] = [];
  const gstreamer: number[] = [];
  const gstOut = join(clip, "..", "gstreamer-720p.mp4");
  console.log(`source: ${clip} (${statSync(clip).size} B)`);
  for (let run = 1; run <= RUNS; run++) {
    const converted = await call<ConversionRun>("convertInPage", clip);
    if (converted.result === null) {
      console.log(`run ${run}: the page gave no file (able: ${converted.able}); ${converted.problems.join(" | ")}`);
      return;
    }
    rmSync(converted.result.path, { force: true });
    page.push(converted.milliseconds);

    const start = performance.now();
    await convertWithGstreamer(clip, gstOut);
    gstreamer.push(performance.now() - start);
    console.log(
      `run ${run}: page ${converted.milliseconds.toFixed(0)} ms -> ${converted.result.width}x${converted.result.height} ` +
        `${converted.result.size} B; GStreamer ${gstreamer.at(-1)?.toFixed(0)} ms -> ${statSync(gstOut).size} B`,
    );
    rmSync(gstOut, { force: true });
  }
  const ratio = median(page) / median(gstreamer);
  console.log(
    `median: page ${median(page).toFixed(0)} ms, GStreamer ${median(gstreamer).toFixed(0)} ms, ` +
      `ratio ${ratio.toFixed(2)} (target within ${TARGET}x: ${ratio <= TARGET ? "met" : "missed"})`,
  );
});
