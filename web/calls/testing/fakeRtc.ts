// A stand-in for the shell's media engine behind the bridge, for Vitest.
// The page's own peer connections, streams and tracks (web/calls/rtc) run
// unchanged over it: connections, descriptions, candidates, transceivers,
// statistics, devices and capture answer as the engine would, and a test
// drives the engine's events (candidates, ICE states, remote tracks) and
// reads what the page asked of it. Test-only: shipped code never imports it.
import { RTC_EVENT, type Device, type StatsReport } from "../../shell/rtc";
import { FakeShell, installFakeShell } from "../../shell/testing/fakeShell";

const rtc = (name: string) => `plugin:rtc|${name}`;

export interface FakeTransceiver {
  index: number;
  kind: "audio" | "video";
  direction: string;
  mid: string | null;
  sending: boolean;
  /** The captured track it sends, if any. */
  track?: string;
  enabled: boolean;
}

/** What the engine knows of one connection. */
export interface FakeConnection {
  id: number;
  iceServers: unknown;
  transceivers: FakeTransceiver[];
  local: { type: string; sdp: string } | null;
  remote: { type: string; sdp: string } | null;
  /** Remote candidates added, in order. */
  candidates: unknown[];
  stats: StatsReport[];
  playbackMuted: boolean;
  /** The output its remote audio plays on ("" the default). */
  playbackDevice: string;
  closed: boolean;
}

export const FAKE_MICROPHONE: Device = { deviceId: "mic-1", kind: "audioinput", label: "Microphone", groupId: "g1" };
export const FAKE_CAMERA: Device = { deviceId: "cam-1", kind: "videoinput", label: "Camera", groupId: "g2" };
export const FAKE_SPEAKER: Device = { deviceId: "out-1", kind: "audiooutput", label: "Speaker", groupId: "g1" };

/** A command that waits until the test lets it answer. */
export interface Gate {
  release(): void;
}

export class FakeRtcEngine {
  readonly shell: FakeShell;
  readonly connections: FakeConnection[] = [];
  devices: Device[] = [FAKE_MICROPHONE, FAKE_CAMERA, FAKE_SPEAKER];
  /** The enumeration fails with this text instead of answering. */
  enumerateFailure: string | null = null;
  /** Capture fails with this text ("<ErrorName>: <message>", as the engine does). */
  captureFailure: string | null = null;
  /** Creating a connection fails with this text. */
  createFailure: string | null = null;
  /** Setting a remote description fails with this text. */
  remoteDescriptionFailure: string | null = null;
  /** Captured track ids the page stopped. */
  readonly stoppedTracks: string[] = [];
  private nextId = 1;
  private nextTrack = 1;
  private readonly gates = new Map<string, Promise<void>>();

  constructor(shell = new FakeShell()) {
    this.shell = shell;
    this.wire();
  }

  /** Puts the engine in place of the bridge; the returned function takes it away. */
  install(): () => void {
    return installFakeShell(this.shell);
  }

  /** The connection made last. */
  get latest(): FakeConnection {
    const last = this.connections.at(-1);
    if (last === undefined) throw new Error("no connection was made");
    return last;
  }

  /** Makes the next run of `command` (e.g. "get_user_media") wait for `release`. */
  hold(command: string): Gate {
    let release = () => {};
    this.gates.set(
      command,
      new Promise<void>((resolve) => {
        release = resolve;
      }),
    );
    return { release: () => release() };
  }

  /** The arguments of every run of one command, in order. */
  argsOf(command: string): Record<string, unknown>[] {
    return this.shell.callsOf(rtc(command)).map((call) => call.args);
  }

  emitCandidate(
    connection: FakeConnection,
    candidate: { candidate: string; sdpMid: string | null; sdpMLineIndex: number | null } | null,
  ): void {
    this.emit(connection, { type: "icecandidate", candidate });
  }

  setIceState(connection: FakeConnection, state: string): void {
    this.emit(connection, { type: "iceconnectionstatechange", state });
  }

  /** A remote track arrives on a new receiving transceiver. */
  addRemoteTrack(connection: FakeConnection, kind: "audio" | "video", id = `remote-${kind}-${this.nextTrack++}`): void {
    const index = connection.transceivers.length;
    connection.transceivers.push({
      index,
      kind,
      direction: "recvonly",
      mid: String(index),
      sending: false,
      enabled: true,
    });
    this.emit(connection, { type: "track", track: { id, kind, mid: String(index), transceiver: index } });
  }

  private emit(connection: FakeConnection, event: Record<string, unknown>): void {
    this.shell.emit(RTC_EVENT, { id: connection.id, ...event });
  }

  private connection(args: Record<string, unknown>): FakeConnection {
    const found = this.connections.find((c) => c.id === args.id);
    // The engine's own wording for a connection it does not know.
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    if (found === undefined || found.closed) throw `InvalidStateError: no connection ${String(args.id)}`;
    return found;
  }

  private async gate(command: string): Promise<void> {
    const gate = this.gates.get(command);
    if (gate === undefined) return;
    this.gates.delete(command);
    await gate;
  }

  private on(command: string, answer: (args: Record<string, unknown>) => unknown): void {
    this.shell.handle(rtc(command), async (args) => {
      await this.gate(command);
      return answer(args);
    });
  }

  private wire(): void {
    const fail = (text: string | null) => {
      // The engine rejects with plain texts.
      // eslint-disable-next-line @typescript-eslint/only-throw-error
      if (text !== null) throw text;
    };
    this.on("create", (args) => {
      fail(this.createFailure);
      const made: FakeConnection = {
        id: this.nextId++,
        iceServers: args.iceServers,
        transceivers: [],
        local: null,
        remote: null,
        candidates: [],
        stats: [],
        playbackMuted: false,
        playbackDevice: "",
        closed: false,
      };
      this.connections.push(made);
      return { id: made.id };
    });
    this.on("create_offer", (args) => ({ type: "offer", sdp: `offer-${this.connection(args).id}` }));
    this.on("create_answer", (args) => {
      const connection = this.connection(args);
      // The engine, like a browser, answers only an offer it has.
      if (connection.remote === null) fail("InvalidStateError: no remote offer");
      return { type: "answer", sdp: `answer-${connection.id}` };
    });
    this.on("set_local_description", (args) => {
      const connection = this.connection(args);
      connection.local = describe(args.description);
      connection.transceivers.forEach((t) => (t.mid ??= String(t.index)));
      return null;
    });
    this.on("set_remote_description", (args) => {
      const connection = this.connection(args);
      fail(this.remoteDescriptionFailure);
      connection.remote = describe(args.description);
      return null;
    });
    this.on("add_ice_candidate", (args) => {
      const connection = this.connection(args);
      if (connection.remote === null) fail("InvalidStateError: no remote description");
      connection.candidates.push(args.candidate);
      return null;
    });
    this.on("add_track", (args) => {
      const connection = this.connection(args);
      const kind = args.kind === "video" ? "video" : "audio";
      const added: FakeTransceiver = {
        index: connection.transceivers.length,
        kind,
        direction: "sendrecv",
        mid: null,
        sending: true,
        enabled: true,
        ...(typeof args.track === "string" ? { track: args.track } : {}),
      };
      connection.transceivers.push(added);
      return publicView(added);
    });
    this.on("add_transceiver", (args) => {
      const connection = this.connection(args);
      const added: FakeTransceiver = {
        index: connection.transceivers.length,
        kind: args.kind === "video" ? "video" : "audio",
        direction: typeof args.direction === "string" ? args.direction : "sendrecv",
        mid: null,
        sending: args.track !== false,
        enabled: true,
        ...(typeof args.track === "string" ? { track: args.track } : {}),
      };
      connection.transceivers.push(added);
      return publicView(added);
    });
    this.on("get_transceivers", (args) => this.connection(args).transceivers.map(publicView));
    this.on("set_track_enabled", (args) => {
      const transceiver = this.connection(args).transceivers[Number(args.transceiver)];
      if (transceiver !== undefined) transceiver.enabled = args.enabled === true;
      return null;
    });
    this.on("set_playback_muted", (args) => {
      this.connection(args).playbackMuted = args.muted === true;
      return null;
    });
    this.on("set_playback_device", (args) => {
      this.connection(args).playbackDevice = String(args.device);
      return null;
    });
    this.on("audio_outputs", () =>
      this.devices
        .filter((device) => device.kind === "audiooutput")
        .map((device, index) => ({ deviceId: device.deviceId, label: device.label, isDefault: index === 0 })),
    );
    this.on("get_stats", (args) => this.connection(args).stats);
    this.on("close", (args) => {
      const connection = this.connections.find((c) => c.id === args.id);
      if (connection !== undefined) connection.closed = true;
      return null;
    });
    this.on("enumerate_devices", () => {
      fail(this.enumerateFailure);
      return this.devices;
    });
    this.on("get_user_media", (args) => {
      fail(this.captureFailure);
      const kinds = (["audio", "video"] as const).filter((kind) => args[kind] !== undefined && args[kind] !== false);
      return kinds.map((kind) => ({
        id: `captured-${kind}-${this.nextTrack++}`,
        kind,
        label: kind === "audio" ? FAKE_MICROPHONE.label : FAKE_CAMERA.label,
        deviceId: kind === "audio" ? FAKE_MICROPHONE.deviceId : FAKE_CAMERA.deviceId,
      }));
    });
    this.on("stop_track", (args) => {
      this.stoppedTracks.push(String(args.track));
      return null;
    });
  }
}

function describe(raw: unknown): { type: string; sdp: string } {
  const record = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
  return { type: String(record.type), sdp: String(record.sdp) };
}

function publicView(transceiver: FakeTransceiver) {
  const { index, kind, direction, mid, sending } = transceiver;
  return { index, kind, direction, mid, sending };
}

/** Lets every answer and event already under way reach the page. */
export async function settle(rounds = 50): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
