// Debian's Chromium as meeting participants on the forwarding unit: its
// offers carry no candidates yet and its renegotiation answers are its own,
// so this is where the unit's SDP and connectivity meet a real client.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "../e2e/screens/harness/chromium.ts";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob } = SEED.users;
const FLAGS = [
  "--use-fake-ui-for-media-stream",
  "--use-fake-device-for-media-stream",
  "--allow-loopback-in-peer-connection",
];

// The page side: one connection, own tracks published send-only, pulled
// sections answered as offered. Plain script: it runs in the browser as is.
const PAGE = `<!doctype html><script>
let pc;
window.publish = async (withVideo) => {
  pc = new RTCPeerConnection({ bundlePolicy: "max-bundle" });
  const stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: withVideo ? { width: 640, height: 480 } : false });
  const tracks = [];
  for (const track of stream.getTracks()) {
    const transceiver = pc.addTransceiver(track, { direction: "sendonly" });
    tracks.push({ transceiver, name: track.kind === "audio" ? "mic" : "cam" });
  }
  await pc.setLocalDescription(await pc.createOffer());
  return { sdp: pc.localDescription.sdp, tracks: tracks.map(({ transceiver, name }) => ({ mid: transceiver.mid, track_name: name })) };
};
window.accept = (sdp) => pc.setRemoteDescription({ type: "answer", sdp });
window.answer = async (sdp) => {
  await pc.setRemoteDescription({ type: "offer", sdp });
  await pc.setLocalDescription(await pc.createAnswer());
  return pc.localDescription.sdp;
};
window.inbound = async () => {
  const report = await pc.getStats();
  const found = {};
  report.forEach((entry) => {
    if (entry.type === "inbound-rtp") found[entry.mid] = { kind: entry.kind, packets: entry.packetsReceived, frames: entry.framesDecoded ?? 0 };
  });
  return found;
};
</script>`;

let standins: Standins;
let browser: Browser;
let home: string;
const sockets: TestSocket[] = [];

beforeAll(async () => {
  standins = await startStandins({ ports: { auth: 0, api: 0, storage: 0, objects: 0, site: 0, control: 0 } });
  home = mkdtempSync(join(tmpdir(), "halvoren-forwarding-"));
  browser = await launchChromium(home, FLAGS);
}, 60_000);

afterAll(async () => {
  for (const socket of sockets) socket.close();
  await browser?.close();
  rmSync(home, { recursive: true, force: true });
  await standins.stop();
});

interface Participant {
  page: Page;
  socket: TestSocket;
}

async function participant(
  userId: string,
  meetingId: string,
  withVideo: boolean,
): Promise<Participant & { sessionId: string }> {
  const url = standins.control.putSiteFile("forwarding.html", "text/html", Buffer.from(PAGE));
  const page = await browser.newPage();
  await page.goto(url);
  const socket = await connectAs(standins, userId);
  sockets.push(socket);
  const offer = await page.evaluate(
    (video) =>
      (window as unknown as { publish(v: boolean): Promise<{ sdp: string; tracks: unknown[] }> }).publish(video),
    withVideo,
  );
  const published = await socket.request("meetingPublish", { meeting_id: meetingId, ...offer });
  await page.evaluate(
    (sdp) => (window as unknown as { accept(s: string): Promise<void> }).accept(sdp),
    published.sdp as string,
  );
  return { page, socket, sessionId: published.session_id as string };
}

describe("Chromium participants", () => {
  it("hear and see each other through the unit", async () => {
    const row = standins.world.meetings.add({
      tenant_id: SEED.tenant,
      title: "Chromium",
      host_id: alice,
      max_participants: 10,
      created_at: standins.world.now(),
    });
    row.present.add(alice).add(bob);
    const first = await participant(alice, row.id, true);
    const second = await participant(bob, row.id, true);
    const pulls = [
      [second, first],
      [first, second],
    ] as const;
    const mids: Record<string, string>[] = [];
    for (const [puller, publisher] of pulls) {
      const answer = (await puller.socket.request("meetingPull", {
        meeting_id: row.id,
        tracks: ["mic", "cam"].map((name) => ({ session_id: publisher.sessionId, track_name: name })),
      })) as { tracks: { mid: string; track_name: string }[]; requires_renegotiation: boolean; sdp: string };
      expect(answer.requires_renegotiation).toBe(true);
      const local = await puller.page.evaluate(
        (sdp) => (window as unknown as { answer(s: string): Promise<string> }).answer(sdp),
        answer.sdp,
      );
      await puller.socket.request("meetingRenegotiate", { meeting_id: row.id, sdp: local });
      mids.push(Object.fromEntries(answer.tracks.map((track) => [track.track_name, track.mid])));
    }
    for (const [index, [puller]] of pulls.entries()) {
      const { mic, cam } = mids[index] ?? {};
      await puller.page.waitForFunction(
        async ([micMid, camMid]) => {
          const found = await (
            window as unknown as { inbound(): Promise<Record<string, { packets: number; frames: number }>> }
          ).inbound();
          return (found[micMid ?? ""]?.packets ?? 0) > 0 && (found[camMid ?? ""]?.frames ?? 0) > 0;
        },
        [mic, cam],
        { polling: 250, timeout: 30_000 },
      );
    }
  }, 60_000);
});
