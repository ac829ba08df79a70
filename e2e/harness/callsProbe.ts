// The engine's side of a call or meeting, read from inside each program's
// page by the probe module (fixtures/calls-probe): which connections are
// open and how much audio each has received.
import { afterAll, beforeAll } from "vitest";

import { callPageModule, servePageModule, type ServedModule } from "./pageModule.js";
import type { Desk } from "./twoPrograms.js";
import { waitFor } from "./wait.js";

export { describeWithIce } from "./ice.js";

export interface InboundAudio {
  connection: number;
  packets: number;
}

export interface CallsProbe {
  /** The desk's open engine connections with the audio packets each has received. */
  inboundAudio: (desk: Desk) => Promise<InboundAudio[]>;
  /** Waits until the desk's engine holds exactly one connection, and audio has come in on it; answers it. */
  waitForInboundAudio: (desk: Desk) => Promise<InboundAudio>;
  /** Waits until the desk's engine holds no connection. */
  waitForNoConnection: (desk: Desk) => Promise<void>;
}

/** Serves the probe module for the test file's lifetime. */
export function useCallsProbe(): CallsProbe {
  let served: ServedModule | null = null;
  beforeAll(async () => {
    served = await servePageModule("e2e/fixtures/calls-probe/probe.ts");
  });
  afterAll(async () => {
    await served?.stop();
    served = null;
  });
  const inboundAudio = (desk: Desk): Promise<InboundAudio[]> => {
    if (served === null) throw new Error("the probe is not served (did beforeAll fail?)");
    return callPageModule<InboundAudio[]>(desk.driven, served, "inboundAudio", []);
  };
  const waitForConnections = async <T>(
    desk: Desk,
    check: (open: InboundAudio[]) => T | null,
    what: string,
    timeoutMs: number,
  ): Promise<T> => {
    try {
      return await waitFor(async () => check(await inboundAudio(desk)), {
        timeoutMs,
        intervalMs: 200,
        what: `${desk.name}'s engine ${what}`,
      });
    } catch (error) {
      // What each connection negotiated and received, to tell a missing section from a silent one.
      const detail = served === null ? [] : await callPageModule(desk.driven, served, "connectionsInDetail", []);
      throw new Error(`${String(error)}\n${JSON.stringify(detail)}`, { cause: error });
    }
  };
  return {
    inboundAudio,
    waitForInboundAudio: (desk) =>
      waitForConnections(
        desk,
        (open) => (open.length === 1 && open[0].packets > 0 ? open[0] : null),
        "to receive audio on one connection",
        30_000,
      ),
    waitForNoConnection: (desk) =>
      waitForConnections(desk, (open) => open.length === 0, "to close its connections", 10_000).then(() => {}),
  };
}
