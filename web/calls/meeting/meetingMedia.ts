// What the meeting controller needs of the media engine, narrowed to the few
// operations it makes, and the one adapter over web/calls/rtc that serves
// both the browser's WebRTC and the shell's engine. Tests hand in a fake.
import {
  ShellMediaStream,
  ShellMediaTrack,
  ShellPeerConnection,
  createMediaStream,
  getUserMedia,
  hasNativePeerConnection,
  type CallStream,
  type CallTrack,
  type SessionDescriptionInit,
  type StreamConstraints,
} from "../rtc";

/** A codec as the browser lists them for a sender. */
export interface MeetingCodec {
  mimeType: string;
  clockRate: number;
  channels?: number;
  sdpFmtpLine?: string;
}

export interface MeetingTransceiver {
  /** Known once a description is set. */
  readonly mid: string | null;
  /** Absent where the engine cannot order codecs. */
  setCodecPreferences?: (codecs: MeetingCodec[]) => void;
}

export interface MeetingPeerConfig {
  iceServers: { urls: string[]; username?: string; credential?: string }[];
  bundlePolicy: "max-bundle";
}

export interface MeetingPeer {
  readonly connectionState: string;
  /** Each remote track with the mid of the transceiver it came on. */
  ontrack: ((track: CallTrack, mid: string | null) => void) | null;
  onconnectionstatechange: ((state: string) => void) | null;
  addSendOnly(track: CallTrack): Promise<MeetingTransceiver>;
  createOffer(): Promise<SessionDescriptionInit>;
  createAnswer(): Promise<SessionDescriptionInit>;
  setLocalDescription(description: SessionDescriptionInit): Promise<void>;
  setRemoteDescription(description: SessionDescriptionInit): Promise<void>;
  /** The local description as applied, where the engine exposes it. */
  localSdp(): string | null;
  /**
   * Plays the remote audio on the output `deviceId` ("" the default one);
   * absent where the tiles' media elements play it.
   */
  setOutput?: (deviceId: string) => Promise<void>;
  close(): void;
}

/** A level reader bound to one stream, made by the audio side of the engine. */
export interface MeetingAnalyser {
  /** RMS (0..1) of the latest sample window. */
  read(): number;
  release(): void;
}

export interface MeetingAudio {
  readonly running: boolean;
  resume(): void;
  analyse(stream: CallStream): MeetingAnalyser;
  close(): void;
}

export interface MeetingEngine {
  createPeer(config: MeetingPeerConfig): MeetingPeer;
  getUserMedia(constraints: StreamConstraints): Promise<CallStream>;
  createStream(tracks: CallTrack[]): CallStream;
  /** The codecs a video sender offers; null where the engine does not tell. */
  videoSendCodecs(): MeetingCodec[] | null;
  /** An audio context for analysers; null where none can be made. */
  createAudio(): MeetingAudio | null;
}

/**
 * The codec order that makes a video sender use VP8 (with its
 * retransmission), or null when VP8 is not among the codecs: the
 * forwarding unit relays VP8 to every subscriber.
 */
export function vp8Preference(codecs: readonly MeetingCodec[]): MeetingCodec[] | null {
  const kept = codecs.filter((codec) => {
    const mime = codec.mimeType.toLowerCase();
    return mime === "video/vp8" || mime === "video/rtx";
  });
  return kept.some((codec) => codec.mimeType.toLowerCase() === "video/vp8") ? kept : null;
}

function isShellTrack(track: CallTrack): track is ShellMediaTrack {
  return track instanceof ShellMediaTrack;
}

function browserPeer(config: MeetingPeerConfig): MeetingPeer {
  const pc = new RTCPeerConnection(config);
  const peer: MeetingPeer = {
    get connectionState() {
      return pc.connectionState;
    },
    ontrack: null,
    onconnectionstatechange: null,
    addSendOnly(track) {
      if (isShellTrack(track)) return Promise.reject(new TypeError("a shell track cannot go on a browser connection"));
      return Promise.resolve(pc.addTransceiver(track, { direction: "sendonly" }));
    },
    createOffer: () => pc.createOffer(),
    createAnswer: () => pc.createAnswer(),
    setLocalDescription: (description) => pc.setLocalDescription(description),
    setRemoteDescription: (description) => pc.setRemoteDescription(description),
    localSdp: () => pc.localDescription?.sdp ?? null,
    close: () => pc.close(),
  };
  pc.ontrack = (event) => peer.ontrack?.(event.track, event.transceiver.mid);
  pc.onconnectionstatechange = () => peer.onconnectionstatechange?.(pc.connectionState);
  return peer;
}

function shellPeer(config: MeetingPeerConfig): MeetingPeer {
  // The engine bundles on its own; it takes only the servers.
  const pc = new ShellPeerConnection({ iceServers: config.iceServers });
  const peer: MeetingPeer = {
    get connectionState() {
      return pc.connectionState;
    },
    ontrack: null,
    onconnectionstatechange: null,
    async addSendOnly(track) {
      if (!isShellTrack(track)) throw new TypeError("a browser track cannot go on the engine's connection");
      return pc.addTransceiver(track, { direction: "sendonly" });
    },
    createOffer: () => pc.createOffer(),
    createAnswer: () => pc.createAnswer(),
    setLocalDescription: (description) => pc.setLocalDescription(description),
    setRemoteDescription: (description) => pc.setRemoteDescription(description),
    localSdp: () => null,
    // The engine plays the remote audio itself, so the choice goes to it.
    setOutput: (deviceId) => pc.setPlaybackDevice(deviceId),
    close: () => pc.close(),
  };
  pc.ontrack = (event) => peer.ontrack?.(event.track, event.transceiver.mid);
  pc.onconnectionstatechange = () => peer.onconnectionstatechange?.(pc.connectionState);
  return peer;
}

/** RMS of a whole window of unsigned 8-bit samples centred on 128. */
export function rmsOfBytes(samples: Uint8Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const byte of samples) {
    const value = (byte - 128) / 128;
    sum += value * value;
  }
  return Math.sqrt(sum / samples.length);
}

export const ANALYSER_FFT_SIZE = 256;

/**
 * Analysers on a browser audio context. The time-domain window holds as
 * many samples as the transform size, and the whole window is read: half of
 * it would miss speech that falls in the other half.
 */
export function contextAudio(context: AudioContext): MeetingAudio {
  return {
    get running() {
      return context.state === "running";
    },
    resume() {
      context.resume().catch((error: unknown) => console.warn("[meeting] audio context resume failed", error));
    },
    analyse(stream) {
      if (stream instanceof ShellMediaStream) throw new TypeError("the engine's streams have no analyser");
      const source = context.createMediaStreamSource(stream);
      const analyser = context.createAnalyser();
      analyser.fftSize = ANALYSER_FFT_SIZE;
      source.connect(analyser);
      const samples = new Uint8Array(analyser.fftSize);
      return {
        read() {
          analyser.getByteTimeDomainData(samples);
          return rmsOfBytes(samples);
        },
        release() {
          source.disconnect();
        },
      };
    },
    close() {
      context.close().catch((error: unknown) => console.warn("[meeting] audio context close failed", error));
    },
  };
}

/** The engine of this page: the browser's WebRTC where it has one, else the shell's. */
export const pageEngine: MeetingEngine = {
  createPeer: (config) => (hasNativePeerConnection() ? browserPeer(config) : shellPeer(config)),
  getUserMedia: (constraints) => getUserMedia(constraints),
  createStream(tracks) {
    const stream = createMediaStream();
    for (const track of tracks) addTrackTo(stream, track);
    return stream;
  },
  videoSendCodecs() {
    if (!hasNativePeerConnection() || typeof RTCRtpSender.getCapabilities !== "function") return null;
    return RTCRtpSender.getCapabilities("video")?.codecs ?? null;
  },
  createAudio() {
    if (typeof AudioContext !== "function") return null;
    return contextAudio(new AudioContext());
  },
};

/** Adds a track to a stream of the same side (browser or engine). */
export function addTrackTo(stream: CallStream, track: CallTrack): void {
  if (stream instanceof ShellMediaStream) {
    if (isShellTrack(track)) stream.addTrack(track);
    return;
  }
  if (!isShellTrack(track)) stream.addTrack(track);
}

/** Whether the track's level comes from the engine (the shell's tracks) rather than an analyser. */
export function hasEngineLevel(track: CallTrack): track is ShellMediaTrack {
  return isShellTrack(track);
}
