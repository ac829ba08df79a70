// A media engine for the meeting controller's tests: peer connections that
// record what they are asked and hand out mids, and the engine's own stream
// and track classes (which reach the shell only once bound or captured).
import {
  ShellMediaStream,
  ShellMediaTrack,
  type CallStream,
  type CallTrack,
  type SessionDescriptionInit,
} from "../../rtc";
import type {
  MeetingAnalyser,
  MeetingAudio,
  MeetingCodec,
  MeetingEngine,
  MeetingPeer,
  MeetingPeerConfig,
  MeetingTransceiver,
} from "../meetingMedia";

export class FakeTransceiver implements MeetingTransceiver {
  mid: string | null = null;
  preferences: MeetingCodec[] | null = null;
  setCodecPreferences?: (codecs: MeetingCodec[]) => void = (codecs) => {
    this.preferences = codecs;
  };
  constructor(readonly track: CallTrack) {}
}

export class FakePeer implements MeetingPeer {
  connectionState = "new";
  ontrack: MeetingPeer["ontrack"] = null;
  onconnectionstatechange: MeetingPeer["onconnectionstatechange"] = null;
  readonly transceivers: FakeTransceiver[] = [];
  readonly local: SessionDescriptionInit[] = [];
  readonly remote: SessionDescriptionInit[] = [];
  /** The outputs the remote audio was told to play on, in order. */
  readonly outputs: string[] = [];
  closed = false;

  constructor(readonly config: MeetingPeerConfig) {}

  addSendOnly(track: CallTrack): Promise<MeetingTransceiver> {
    const transceiver = new FakeTransceiver(track);
    this.transceivers.push(transceiver);
    return Promise.resolve(transceiver);
  }
  createOffer(): Promise<SessionDescriptionInit> {
    return Promise.resolve({ type: "offer", sdp: `offer ${this.local.length}` });
  }
  createAnswer(): Promise<SessionDescriptionInit> {
    return Promise.resolve({ type: "answer", sdp: `answer ${this.local.length}` });
  }
  setLocalDescription(description: SessionDescriptionInit): Promise<void> {
    this.local.push(description);
    this.transceivers.forEach((transceiver, index) => (transceiver.mid ??= String(index)));
    return Promise.resolve();
  }
  setRemoteDescription(description: SessionDescriptionInit): Promise<void> {
    this.remote.push(description);
    return Promise.resolve();
  }
  localSdp(): string | null {
    return this.local.at(-1)?.sdp ?? null;
  }
  setOutput(deviceId: string): Promise<void> {
    this.outputs.push(deviceId);
    return Promise.resolve();
  }
  close(): void {
    this.closed = true;
  }

  /** A remote track arriving on `mid`. */
  receive(track: CallTrack, mid: string): void {
    this.ontrack?.(track, mid);
  }
  changeState(state: string): void {
    this.connectionState = state;
    this.onconnectionstatechange?.(state);
  }
}

/** A camera and microphone stream as the engine captures them. */
export function deviceStream(kinds: ("audio" | "video")[] = ["audio", "video"]): ShellMediaStream {
  return new ShellMediaStream(kinds.map((kind) => new ShellMediaTrack(kind)));
}

export type MediaAnswer = CallStream | Error | (() => Promise<CallStream>);

export class FakeAudio implements MeetingAudio {
  running = true;
  resumes = 0;
  closed = false;
  /** The level each stream reads, by stream. */
  readonly levels = new Map<CallStream, number>();
  readonly analysed: CallStream[] = [];
  resume(): void {
    this.resumes++;
  }
  analyse(stream: CallStream): MeetingAnalyser {
    this.analysed.push(stream);
    return { read: () => this.levels.get(stream) ?? 0, release: () => {} };
  }
  close(): void {
    this.closed = true;
  }
}

export class FakeMeetingEngine implements MeetingEngine {
  readonly peers: FakePeer[] = [];
  readonly asked: Parameters<MeetingEngine["getUserMedia"]>[0][] = [];
  /** The answers of the next getUserMedia calls, in order; a fresh device stream once none is left. */
  readonly media: MediaAnswer[] = [];
  codecs: MeetingCodec[] | null = null;
  audio: FakeAudio | null = null;

  get peer(): FakePeer {
    const peer = this.peers.at(-1);
    if (peer === undefined) throw new Error("no peer connection made");
    return peer;
  }
  createPeer(config: MeetingPeerConfig): MeetingPeer {
    const peer = new FakePeer(config);
    this.peers.push(peer);
    return peer;
  }
  getUserMedia(constraints: Parameters<MeetingEngine["getUserMedia"]>[0]): Promise<CallStream> {
    this.asked.push(constraints);
    const answer = this.media.shift() ?? deviceStream();
    if (answer instanceof Error) return Promise.reject(answer);
    if (typeof answer === "function") return answer();
    return Promise.resolve(answer);
  }
  createStream(tracks: CallTrack[]): CallStream {
    const stream = new ShellMediaStream();
    for (const track of tracks) if (track instanceof ShellMediaTrack) stream.addTrack(track);
    return stream;
  }
  videoSendCodecs(): MeetingCodec[] | null {
    return this.codecs;
  }
  createAudio(): MeetingAudio | null {
    return this.audio;
  }
}
