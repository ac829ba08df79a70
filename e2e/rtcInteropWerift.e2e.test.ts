// The engine in the real program (test media) with a werift peer in Node,
// as a meeting meets the forwarding unit: the program offers its send-only
// microphone and camera, werift answers and receives them; then werift adds
// send-only transceivers by renegotiation, twice, each forwarding the
// program's media back. The program answers each offer with receive-only
// m-lines, gets a track for each, packets on every new mid, and draws
// every forwarded picture.
import { afterAll, beforeAll, expect, it } from "vitest";

import { WeriftPeer, type Candidate, type Description } from "./fixtures/rtc-interop/weriftPeer.js";
import type { RtpCounts, SideState } from "./fixtures/rtc-interop/programSide.js";
import { waitForBridge } from "./harness/bridge.js";
import { candidateEnd, growth, relayCandidates, type ModuleCall } from "./fixtures/rtc-interop/relay.js";
import { describeWithIce } from "./harness/ice.js";
import type { Json } from "./harness/json.js";
import { callPageModule, servePageModule, type ServedModule } from "./harness/pageModule.js";
import { useTestSession } from "./harness/vitest.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
let driven: WebDriverSession;
let programModule: ServedModule;
let werift: WeriftPeer | null = null;

beforeAll(async () => {
  programModule = await servePageModule("e2e/fixtures/rtc-interop/programSide.ts");
  driven = await session().openProgram(["--test-media"]);
  await waitForBridge(driven);
}, 180_000);
afterAll(async () => {
  await werift?.close();
  await programModule?.stop();
});

const program: ModuleCall = <T>(name: string, ...args: Json[]) =>
  callPageModule<T>(driven, programModule, name, args).catch((error: unknown) => {
    throw new Error(`program: ${String(error)}`);
  });

function weriftEnd(peer: WeriftPeer) {
  return {
    foundCandidates: () => peer.foundCandidates(),
    addCandidates: (candidates: Candidate[]) => peer.addCandidates(candidates),
  };
}

async function settle(peer: WeriftPeer, done: (state: SideState) => boolean, what: string): Promise<SideState> {
  let last: SideState | null = null;
  await waitFor(
    async () => {
      await relayCandidates(candidateEnd(program), weriftEnd(peer));
      last = await program<SideState>("state");
      return done(last) && last;
    },
    {
      timeoutMs: 30_000,
      intervalMs: 200,
      what,
      detail: () => JSON.stringify({ program: last, werift: peer.connectionState, received: peer.received }),
    },
  );
  return last as unknown as SideState;
}

/** The program's answer to werift's next renegotiation offer. */
async function renegotiate(peer: WeriftPeer): Promise<void> {
  const offer = await peer.offerForwards();
  await program("takeOffer", offer);
  const answer = await program<Description>("makeAnswer");
  expect(answer.type).toBe("answer");
  await peer.takeAnswer(answer);
}

const newMids = (before: SideState, after: SideState) =>
  after.transceivers.filter((t) => !before.transceivers.some((old) => old.mid === t.mid));

// werift routes by the streams an offer names (a=ssrc) only: the program's
// audio arriving shows its offer named the microphone's stream.
describeWithIce("the engine with a werift peer that renegotiates", () => {
  it("publishes send-only, then takes receive-only m-lines added by two renegotiations", async () => {
    werift = new WeriftPeer();
    const peer = werift;
    await program("open");
    await program("addMedia", "sendonly");
    const offer = await program<Description>("makeOffer");
    await program("takeAnswer", await peer.takeOffer(offer));
    const published = await settle(peer, (s) => s.connection === "connected", "the program connected to werift");
    const heard = { ...peer.received };
    await sleep(1500);
    expect(peer.received.audio, "werift receives the program's audio").toBeGreaterThan(heard.audio);
    expect(peer.received.video, "werift receives the program's video").toBeGreaterThan(heard.video);
    expect(published.transceivers.map((t) => [t.kind, t.direction])).toEqual([
      ["audio", "sendonly"],
      ["video", "sendonly"],
    ]);

    let before = published;
    for (const round of [1, 2]) {
      await renegotiate(peer);
      const after = await settle(
        peer,
        (s) =>
          s.signaling === "stable" &&
          s.remote.length === 2 * round &&
          s.remote.filter((t) => t.kind === "video").every((t) => t.pictured),
        `round ${round}: the forwarded tracks arrive and are drawn`,
      );
      const added = newMids(before, after);
      expect(
        added.map((t) => [t.kind, t.direction]),
        `round ${round}: ${JSON.stringify(after)}`,
      ).toEqual([
        ["audio", "recvonly"],
        ["video", "recvonly"],
      ]);
      // Packets arrive on every forwarded mid, the earlier rounds' too.
      const counts = await program<RtpCounts>("rtp");
      await sleep(2000);
      const got = growth(counts.byMid, (await program<RtpCounts>("rtp")).byMid);
      for (const track of after.remote)
        expect(
          got[track.mid ?? ""] ?? 0,
          `round ${round}: packets on mid ${track.mid}: ${JSON.stringify(got)}`,
        ).toBeGreaterThan(0);
      // The publishing side goes on sending meanwhile.
      const sent = peer.received.video;
      await sleep(500);
      expect(peer.received.video).toBeGreaterThan(sent);
      before = after;
    }
    await program("close");
  }, 180_000);
});
