// The meeting controller on Chromium's own WebRTC, against a forwarding
// unit played in the page by a second peer connection: the publish offers
// VP8 alone for video and names each track's mid, the pulled tracks arrive
// through the unit's renegotiation and are bound to their owner, and the
// fake devices' beeps light both speaking indicators.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { ProbeReport } from "../fixtures/meeting-probe/probe";
import { servePageModule, type ServedModule } from "../harness/pageModule";
import { useChromium } from "./harness/chromium";

const PROBE = fileURLToPath(new URL("../fixtures/meeting-probe/probe.ts", import.meta.url));

/**
 * A steady tone as mono 16-bit PCM. The fake microphone's own beeps last a
 * few milliseconds a second: a 256-sample window read every 200 ms can stay
 * in step with the gaps between them for a whole run.
 */
function toneWav(seconds: number, rate = 48_000): Buffer {
  const samples = seconds * rate;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++)
    wav.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return wav;
}

const toneDir = mkdtempSync(join(tmpdir(), "halvoren-meeting-tone-"));
const tone = join(toneDir, "tone.wav");
writeFileSync(tone, toneWav(2));
afterAll(() => rmSync(toneDir, { recursive: true, force: true }));

const browser = useChromium([
  "--use-fake-ui-for-media-stream",
  "--use-fake-device-for-media-stream",
  `--use-file-for-fake-audio-capture=${tone}`,
  "--allow-loopback-in-peer-connection",
  "--autoplay-policy=no-user-gesture-required",
]);

let probe: ServedModule;
beforeAll(async () => {
  probe = await servePageModule(PROBE);
});
afterAll(() => probe.stop());

declare global {
  interface Window {
    meetingProbe?: () => ProbeReport;
  }
}

describe("the meeting controller in Chromium", () => {
  it("publishes, pulls through a renegotiation, binds the tracks and sees who speaks", async () => {
    const page = await browser().newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    try {
      // Any page of the module's origin: loopback is a secure context, so the devices open.
      await page.goto(probe.url);
      // A text expression: the test runner would rewrite an import() in a function.
      await page.evaluate(`import(${JSON.stringify(probe.url)}).then((probe) => probe.start())`);
      await page.waitForFunction(() => {
        const report = window.meetingProbe?.();
        return report !== undefined && (report.phase === "error" || report.person?.tracks.length === 2);
      });
      const report = await page.evaluate(() => window.meetingProbe?.());
      expect(report).toMatchObject({
        phase: "live",
        error: null,
        published: [
          { mid: "0", track_name: "mic" },
          { mid: "1", track_name: "cam" },
        ],
        person: { tracks: ["audio", "video"] },
      });
      expect(new Set(report?.offerVideoCodecs)).toEqual(new Set(["VP8", "rtx"]));
      await page.waitForFunction(() => {
        const report = window.meetingProbe?.();
        return report?.unitReceived.length === 2 && report.heard.length === 2;
      });
      expect(await page.evaluate(() => window.meetingProbe?.())).toMatchObject({
        unitReceived: ["audio", "video"],
        heard: ["me", "peer"],
      });
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
