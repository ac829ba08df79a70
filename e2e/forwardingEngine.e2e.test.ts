// The engine in the real program (test media) as a meeting participant on
// the stand-in's forwarding unit, with a werift participant in Node: the
// engine publishes its send-only microphone and camera without trickling a
// candidate, the werift participant pulls them, and the engine pulls the
// werift participant's tracks by renegotiations the unit offers. Packets
// must arrive on every pulled section both ways, and the engine must draw
// the picture it pulls (its own camera, sent back by the werift participant,
// so that a new subscriber's key frame is the unit's to bring about).
import { afterAll, beforeAll, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.js";
import { MeetingPeer } from "../standin/testing/meetingPeer.js";
import { connectAs } from "../standin/testing/session.js";
import type { TestSocket } from "../standin/testing/socketClient.js";
import type { RtpCounts, SideState } from "./fixtures/rtc-interop/programSide.js";
import type { ModuleCall } from "./fixtures/rtc-interop/relay.js";
import { describeWithIce } from "./harness/ice.js";
import { waitForBridge } from "./harness/bridge.js";
import type { Json } from "./harness/json.js";
import { callPageModule, servePageModule, type ServedModule } from "./harness/pageModule.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

type Description = { type: "offer" | "answer"; sdp?: string };
interface PullAnswer {
  tracks: { mid: string; session_id: string; track_name: string }[];
  requires_renegotiation: boolean;
  sdp?: string;
}

const { alice, bob } = SEED.users;
const session = useTestSession();
let driven: WebDriverSession;
let programModule: ServedModule;
let standins: Standins;
const sockets: TestSocket[] = [];
let werift: MeetingPeer | null = null;

beforeAll(async () => {
  standins = await startStandins({ ports: { auth: 0, api: 0, storage: 0, objects: 0, site: 0, control: 0 } });
  programModule = await servePageModule("e2e/fixtures/rtc-interop/programSide.ts");
  driven = await session().openProgram(["--test-media"]);
  await waitForBridge(driven);
}, 180_000);
afterAll(async () => {
  await werift?.close();
  for (const socket of sockets) socket.close();
  await programModule?.stop();
  await standins?.stop();
});

const program: ModuleCall = <T>(name: string, ...args: Json[]) =>
  callPageModule<T>(driven, programModule, name, args).catch((error: unknown) => {
    throw new Error(`program: ${String(error)}`);
  });

async function socketOf(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  sockets.push(socket);
  return socket;
}

describeWithIce("the engine on the forwarding unit", () => {
  it("publishes without trickling, and pulls by the unit's renegotiations", async () => {
    const row = standins.world.meetings.add({
      tenant_id: SEED.tenant,
      title: "Engine",
      host_id: alice,
      max_participants: 10,
      created_at: standins.world.now(),
    });
    row.present.add(alice).add(bob);
    const [aliceSocket, bobSocket] = [await socketOf(alice), await socketOf(bob)];

    await program("open");
    await program("addMedia", "sendonly");
    const offer = await program<Description>("makeOffer");
    // Read off the offer: the engine's transceivers do not tell their mid
    // after the offer is set, as a browser's do.
    const tracks = [...(offer.sdp ?? "").matchAll(/^m=(audio|video)[^]*?^a=mid:(\S+)/gm)].map(([, kind, mid]) => ({
      mid,
      track_name: kind === "audio" ? "mic" : "cam",
    }));
    const published = await bobSocket.request("meetingPublish", { meeting_id: row.id, sdp: offer.sdp, tracks });
    await program("takeAnswer", { type: "answer", sdp: published.sdp as string });
    const engineSession = published.session_id as string;

    werift = new MeetingPeer(aliceSocket, row.id);
    const weriftSession = await werift.publish("alice");
    const fromEngine = await werift.pull(
      ["mic", "cam"].map((name) => ({ session_id: engineSession, track_name: name })),
    );
    expect(fromEngine.failed).toEqual([]);
    // The werift participant's camera sends the engine's own pictures back,
    // so the engine has real frames to draw from what it pulls.
    const engineCam = fromEngine.tracks?.find((track) => track.track_name === "cam")?.mid ?? "";
    werift.echo("cam", engineCam);

    // Two renegotiations, one section each, as pulls come one at a time.
    const pulledMids: string[] = [];
    for (const name of ["mic", "cam"]) {
      const answer = (await bobSocket.request("meetingPull", {
        meeting_id: row.id,
        tracks: [{ session_id: weriftSession, track_name: name }],
      })) as unknown as PullAnswer;
      expect(answer.requires_renegotiation).toBe(true);
      await program("takeOffer", { type: "offer", sdp: answer.sdp ?? "" });
      const local = await program<Description>("makeAnswer");
      await bobSocket.request("meetingRenegotiate", { meeting_id: row.id, sdp: local.sdp });
      pulledMids.push(...answer.tracks.map((track) => track.mid));
    }

    let counts: RtpCounts | null = null;
    await waitFor(
      async () => {
        counts = await program<RtpCounts>("rtp");
        return pulledMids.every((mid) => (counts?.byMid[mid] ?? 0) > 0);
      },
      {
        timeoutMs: 30_000,
        intervalMs: 250,
        what: "packets on every pulled section",
        detail: () => JSON.stringify(counts),
      },
    );
    for (const track of fromEngine.tracks ?? []) {
      await waitFor(() => werift?.payloadsOn(track.mid).length ?? 0, {
        timeoutMs: 30_000,
        what: `the engine's ${track.track_name} at the werift participant`,
      });
    }
    let after: SideState | null = null;
    await waitFor(
      async () => {
        after = await program<SideState>("state");
        return after.remote.some((track) => track.kind === "video" && track.pictured);
      },
      { timeoutMs: 30_000, intervalMs: 250, what: "a pulled picture drawn", detail: () => JSON.stringify(after) },
    );
    expect((after as SideState | null)?.connection).toBe("connected");
  });
});
