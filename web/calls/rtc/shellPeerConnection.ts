// An RTCPeerConnection-shaped connection on the shell's engine, for the web
// engine that has no WebRTC of its own. It holds what the page reads
// synchronously (states, transceivers, senders) and forwards every
// operation to the engine, whose events it turns into the browser's.
import type { UnlistenFn } from "../../shell/event";
import * as engine from "../../shell/rtc";
import { asBrowser } from "./errors";
import { ShellMediaTrack } from "./shellTracks";

export interface IceCandidateInit {
  candidate: string;
  sdpMid?: string | null;
  sdpMLineIndex?: number | null;
}

export interface SessionDescriptionInit {
  type: engine.Description["type"];
  sdp?: string;
}

export interface ShellTransceiver {
  readonly kind: engine.MediaKind;
  mid: string | null;
  direction: engine.Direction;
  readonly sender: { track: ShellMediaTrack | null };
  readonly receiver: { track: ShellMediaTrack };
}

export interface ShellTrackEvent {
  track: ShellMediaTrack;
  streams: never[];
  transceiver: ShellTransceiver;
}

export interface ShellConfiguration {
  iceServers?: engine.IceServer[];
}

type Handler<E> = ((event: E) => void) | null;

export class ShellPeerConnection {
  connectionState = "new";
  iceConnectionState = "new";
  signalingState = "stable";
  onicecandidate: Handler<{ candidate: Required<IceCandidateInit> | null }> = null;
  ontrack: Handler<ShellTrackEvent> = null;
  onconnectionstatechange: Handler<Event> = null;
  oniceconnectionstatechange: Handler<Event> = null;
  onsignalingstatechange: Handler<Event> = null;
  onnegotiationneeded: Handler<Event> = null;

  private readonly id: Promise<number>;
  private readonly transceivers: ShellTransceiver[] = [];
  private readonly remoteTracks = new Map<string, ShellMediaTrack>();
  private unlisten: UnlistenFn | null = null;
  private closed = false;

  constructor(config: ShellConfiguration = {}) {
    this.id = this.open(config.iceServers ?? []);
    // A connection the engine refused fails each operation with the reason.
    this.id.catch(() => {});
  }

  private async open(iceServers: engine.IceServer[]): Promise<number> {
    const id = await asBrowser(() => engine.createConnection(iceServers));
    const unlisten = await engine.listenConnection(id, (event) => this.receive(event));
    if (this.closed) {
      unlisten();
      void engine.closeConnection(id).catch(() => {});
    } else {
      this.unlisten = unlisten;
    }
    return id;
  }

  private async run<T>(work: (id: number) => Promise<T>): Promise<T> {
    if (this.closed) throw new DOMException("the connection is closed", "InvalidStateError");
    const id = await this.id;
    return asBrowser(() => work(id));
  }

  private receive(event: engine.RtcEvent): void {
    if (this.closed) return;
    switch (event.type) {
      case "icecandidate":
        this.onicecandidate?.({ candidate: event.candidate });
        return;
      case "connectionstatechange":
        this.connectionState = event.state;
        this.onconnectionstatechange?.(new Event(event.type));
        return;
      case "iceconnectionstatechange":
        this.iceConnectionState = event.state;
        this.oniceconnectionstatechange?.(new Event(event.type));
        return;
      case "signalingstatechange":
        this.signalingState = event.state;
        this.onsignalingstatechange?.(new Event(event.type));
        return;
      case "negotiationneeded":
        this.onnegotiationneeded?.(new Event(event.type));
        return;
      case "track": {
        const transceiver = this.transceiverAt(event.track.transceiver, event.track.kind);
        transceiver.mid = event.track.mid ?? transceiver.mid;
        const track = new ShellMediaTrack(event.track.kind, event.track.id, { connection: event.id });
        Object.assign(transceiver.receiver, { track });
        this.remoteTracks.set(track.id, track);
        this.ontrack?.({ track, streams: [], transceiver });
        return;
      }
      case "level":
        this.remoteTracks.get(event.track)?.receiveLevel(event.level);
        return;
      case "error":
        return;
    }
  }

  // The page's object for the engine's transceiver `index`, made on first sight.
  private transceiverAt(index: number, kind: engine.MediaKind): ShellTransceiver {
    while (this.transceivers.length <= index) {
      this.transceivers.push({
        kind,
        mid: null,
        direction: "recvonly",
        sender: { track: null },
        receiver: { track: new ShellMediaTrack(kind) },
      });
    }
    return this.transceivers[index];
  }

  private adopt(info: engine.Transceiver, track: ShellMediaTrack | null): ShellTransceiver {
    const transceiver = this.transceiverAt(info.index, info.kind);
    transceiver.mid = info.mid;
    transceiver.direction = info.direction;
    if (track) transceiver.sender.track = track;
    return transceiver;
  }

  // Mids are given by negotiation: read them back after each description.
  private async refresh(id: number): Promise<void> {
    for (const info of await engine.getTransceivers(id)) this.adopt(info, null);
  }

  createOffer(): Promise<SessionDescriptionInit> {
    return this.run((id) => engine.createOffer(id));
  }

  createAnswer(): Promise<SessionDescriptionInit> {
    return this.run((id) => engine.createAnswer(id));
  }

  setLocalDescription(description: SessionDescriptionInit): Promise<void> {
    return this.run(async (id) => {
      await engine.setDescription(id, true, { type: description.type, sdp: description.sdp ?? "" });
      await this.refresh(id);
    });
  }

  setRemoteDescription(description: SessionDescriptionInit): Promise<void> {
    return this.run(async (id) => {
      await engine.setDescription(id, false, { type: description.type, sdp: description.sdp ?? "" });
      await this.refresh(id);
    });
  }

  addIceCandidate(candidate: IceCandidateInit | null = null): Promise<void> {
    return this.run((id) => engine.addIceCandidate(id, candidate ?? { candidate: "" }));
  }

  /**
   * Resolves once the engine sends the track; the sender is known then. The
   * browser answers at once: controllers `await` it, which suits both.
   */
  addTrack(track: ShellMediaTrack): Promise<{ track: ShellMediaTrack | null }> {
    return this.run(async (id) => {
      const info = await engine.addTrack(id, track.kind, track.captured ? track.id : undefined);
      track.bind(id, info.index);
      return this.adopt(info, track).sender;
    });
  }

  addTransceiver(
    trackOrKind: ShellMediaTrack | engine.MediaKind,
    init: { direction?: engine.Direction } = {},
  ): Promise<ShellTransceiver> {
    const track = typeof trackOrKind === "string" ? null : trackOrKind;
    const kind = typeof trackOrKind === "string" ? trackOrKind : trackOrKind.kind;
    return this.run(async (id) => {
      const source = track === null ? false : track.captured ? track.id : true;
      const info = await engine.addTransceiver(id, kind, init.direction ?? "sendrecv", source);
      if (track) track.bind(id, info.index);
      return this.adopt(info, track);
    });
  }

  getTransceivers(): ShellTransceiver[] {
    return [...this.transceivers];
  }

  getSenders(): { track: ShellMediaTrack | null }[] {
    return this.transceivers.map((transceiver) => transceiver.sender);
  }

  /** Silences (or restores) the remote audio the engine plays for this connection. */
  setPlaybackMuted(muted: boolean): Promise<void> {
    return this.run((id) => engine.setPlaybackMuted(id, muted));
  }

  /** Plays the remote audio on the engine's output `deviceId` ("" the desktop's default). */
  setPlaybackDevice(deviceId: string): Promise<void> {
    return this.run((id) => engine.setPlaybackDevice(id, deviceId));
  }

  async getStats(): Promise<Map<string, engine.StatsReport>> {
    const reports = await this.run((id) => engine.getStats(id));
    return new Map(reports.map((report) => [report.id, report]));
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.connectionState = "closed";
    this.iceConnectionState = "closed";
    this.signalingState = "closed";
    this.unlisten?.();
    this.unlisten = null;
    // Remote tracks end with their connection, and their pictures with them.
    for (const track of this.remoteTracks.values()) track.stop();
    this.remoteTracks.clear();
    // Closing fires no events, and a connection the engine never made needs no closing.
    this.id.then((id) => engine.closeConnection(id)).catch(() => {});
  }
}
