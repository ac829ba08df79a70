// The shell's peer connection engine (the "rtc" family): one webrtcbin
// connection per id, owned by this window. Answers are checked here; the
// failures are the shell's texts "<ErrorName>: <message>".
import { invoke, invokeStream, isRecord, unexpectedAnswer } from "./core";
import { listen, type UnlistenFn } from "./event";

export type MediaKind = "audio" | "video";
export type Direction = "sendrecv" | "sendonly" | "recvonly" | "inactive";

export interface Description {
  type: "offer" | "answer" | "pranswer" | "rollback";
  sdp: string;
}

export interface Candidate {
  candidate: string;
  sdpMid?: string | null;
  sdpMLineIndex?: number | null;
}

export interface IceServer {
  urls: string | string[];
  username?: string;
  credential?: string;
}

export interface Transceiver {
  index: number;
  kind: MediaKind;
  direction: Direction;
  mid: string | null;
  /** A local track sends on it. */
  sending: boolean;
}

export interface RemoteTrack {
  id: string;
  kind: MediaKind;
  mid: string | null;
  transceiver: number;
}

export type StatsReport = Record<string, unknown> & { id: string; type: string };

/** What the engine tells the window about one of its connections. */
export type RtcEvent =
  | { id: number; type: "icecandidate"; candidate: Required<Candidate> | null }
  | { id: number; type: "connectionstatechange" | "iceconnectionstatechange" | "signalingstatechange"; state: string }
  | { id: number; type: "track"; track: RemoteTrack }
  | { id: number; type: "negotiationneeded" }
  | { id: number; type: "level"; track: string; level: number }
  | { id: number; type: "error"; message: string };

export const RTC_EVENT = "rtc://event";

/** What the engine tells the window about one of its own (captured) tracks. */
export type TrackEvent =
  { track: string; type: "level"; level: number } | { track: string; type: "ended"; reason: string };

export const RTC_TRACK_EVENT = "rtc://track";

export interface Device {
  deviceId: string;
  kind: "audioinput" | "audiooutput" | "videoinput";
  label: string;
  groupId: string;
}

/** What one kind of a capture asks for; sizes are wishes, a device id a wish unless `exact`. */
export interface CaptureAsk {
  deviceId?: string;
  exact?: boolean;
  width?: number;
  height?: number;
  frameRate?: number;
}

export interface CapturedTrack {
  id: string;
  kind: MediaKind;
  label: string;
  deviceId: string;
}

const cmd = (name: string) => `plugin:rtc|${name}`;

function isTransceiver(value: unknown): value is Transceiver {
  return (
    isRecord(value) &&
    typeof value.index === "number" &&
    (value.kind === "audio" || value.kind === "video") &&
    typeof value.direction === "string" &&
    (value.mid === null || typeof value.mid === "string") &&
    typeof value.sending === "boolean"
  );
}

function transceiver(name: string, answer: unknown): Transceiver {
  return isTransceiver(answer) ? answer : unexpectedAnswer(cmd(name), answer, "a transceiver");
}

export async function createConnection(iceServers: IceServer[]): Promise<number> {
  const answer = await invoke(cmd("create"), { iceServers });
  if (isRecord(answer) && typeof answer.id === "number") return answer.id;
  return unexpectedAnswer(cmd("create"), answer, "{id}");
}

async function describe(name: "create_offer" | "create_answer", id: number): Promise<Description> {
  const answer = await invoke(cmd(name), { id });
  if (isRecord(answer) && (answer.type === "offer" || answer.type === "answer") && typeof answer.sdp === "string")
    return { type: answer.type, sdp: answer.sdp };
  return unexpectedAnswer(cmd(name), answer, "{type, sdp}");
}

export const createOffer = (id: number) => describe("create_offer", id);
export const createAnswer = (id: number) => describe("create_answer", id);

export async function setDescription(id: number, local: boolean, description: Description): Promise<void> {
  await invoke(cmd(local ? "set_local_description" : "set_remote_description"), { id, description });
}

export async function addIceCandidate(id: number, candidate: Candidate): Promise<void> {
  await invoke(cmd("add_ice_candidate"), { id, candidate });
}

/** Sends the captured track `track`, or without one the engine's test media. */
export async function addTrack(id: number, kind: MediaKind, track?: string): Promise<Transceiver> {
  return transceiver("add_track", await invoke(cmd("add_track"), { id, kind, track }));
}

export async function addTransceiver(
  id: number,
  kind: MediaKind,
  direction: Direction,
  track: boolean | string,
): Promise<Transceiver> {
  return transceiver("add_transceiver", await invoke(cmd("add_transceiver"), { id, kind, direction, track }));
}

export async function setTrackEnabled(id: number, index: number, enabled: boolean): Promise<void> {
  await invoke(cmd("set_track_enabled"), { id, transceiver: index, enabled });
}

/** Deafens (or undeafens) the connection's remote audio. */
export async function setPlaybackMuted(id: number, muted: boolean): Promise<void> {
  await invoke(cmd("set_playback_muted"), { id, muted });
}

/** Plays the connection's remote audio on the output `device` (an `audioOutputs` id; "" the desktop's default). */
export async function setPlaybackDevice(id: number, device: string): Promise<void> {
  await invoke(cmd("set_playback_device"), { id, device });
}

export async function getTransceivers(id: number): Promise<Transceiver[]> {
  const answer = await invoke(cmd("get_transceivers"), { id });
  if (Array.isArray(answer)) return answer.map((item) => transceiver("get_transceivers", item));
  return unexpectedAnswer(cmd("get_transceivers"), answer, "a list");
}

export async function getStats(id: number): Promise<StatsReport[]> {
  const answer = await invoke(cmd("get_stats"), { id });
  if (
    Array.isArray(answer) &&
    answer.every((r) => isRecord(r) && typeof r.id === "string" && typeof r.type === "string")
  )
    return answer as StatsReport[];
  return unexpectedAnswer(cmd("get_stats"), answer, "a list of reports");
}

export async function closeConnection(id: number): Promise<void> {
  await invoke(cmd("close"), { id });
}

/** Calls `handler` with every event of the connection `id`. */
export function listenConnection(id: number, handler: (event: RtcEvent) => void): Promise<UnlistenFn> {
  return listen<unknown>(RTC_EVENT, ({ payload }) => {
    // The shell is the only sender of this event and shapes it as RtcEvent.
    if (isRecord(payload) && payload.id === id && typeof payload.type === "string") handler(payload as RtcEvent);
  });
}

const DEVICE_KINDS = new Set(["audioinput", "audiooutput", "videoinput"]);

function isDevice(value: unknown): value is Device {
  return (
    isRecord(value) &&
    typeof value.deviceId === "string" &&
    typeof value.kind === "string" &&
    DEVICE_KINDS.has(value.kind) &&
    typeof value.label === "string" &&
    typeof value.groupId === "string"
  );
}

export async function enumerateDevices(): Promise<Device[]> {
  const answer = await invoke(cmd("enumerate_devices"), {});
  if (Array.isArray(answer) && answer.every(isDevice)) return answer;
  return unexpectedAnswer(cmd("enumerate_devices"), answer, "a list of devices");
}

/** A device the engine can play received audio on. */
export interface AudioOutputDevice {
  deviceId: string;
  label: string;
  isDefault: boolean;
}

function isOutput(value: unknown): value is AudioOutputDevice {
  return (
    isRecord(value) &&
    typeof value.deviceId === "string" &&
    typeof value.label === "string" &&
    typeof value.isDefault === "boolean"
  );
}

/** The outputs the engine plays on, the desktop's default first. */
export async function audioOutputs(): Promise<AudioOutputDevice[]> {
  const answer = await invoke(cmd("audio_outputs"), {});
  if (Array.isArray(answer) && answer.every(isOutput)) return answer;
  return unexpectedAnswer(cmd("audio_outputs"), answer, "a list of outputs");
}

function isCaptured(value: unknown): value is CapturedTrack {
  return (
    isRecord(value) &&
    typeof value.id === "string" &&
    (value.kind === "audio" || value.kind === "video") &&
    typeof value.label === "string" &&
    typeof value.deviceId === "string"
  );
}

/** Opens the devices asked for: all of them, or a failure. */
export async function getUserMedia(ask: {
  audio?: boolean | CaptureAsk;
  video?: boolean | CaptureAsk;
}): Promise<CapturedTrack[]> {
  const answer = await invoke(cmd("get_user_media"), ask);
  if (Array.isArray(answer) && answer.every(isCaptured)) return answer;
  return unexpectedAnswer(cmd("get_user_media"), answer, "a list of tracks");
}

export async function stopTrack(track: string): Promise<void> {
  await invoke(cmd("stop_track"), { track });
}

/** Calls `handler` with every event of the window's own tracks. */
export function listenTracks(handler: (event: TrackEvent) => void): Promise<UnlistenFn> {
  return listen<unknown>(RTC_TRACK_EVENT, ({ payload }) => {
    // The shell is the only sender of this event and shapes it as TrackEvent.
    if (isRecord(payload) && typeof payload.track === "string" && typeof payload.type === "string")
      handler(payload as TrackEvent);
  });
}

/**
 * The VP8 frames of a video track, from a key frame on: a remote track of
 * the connection `connection`, or without one the window's own camera
 * track. Each frame is a 16-byte header (u32 LE length, u32 LE flags with
 * 1 for a key frame, u64 LE timestamp in microseconds) and its bytes. The
 * stream ends with the track; cancelling it stops the engine's side.
 */
export function openVideo(track: string, connection?: number): Promise<ReadableStream<Uint8Array>> {
  return invokeStream(cmd("open_video"), connection === undefined ? { track } : { id: connection, track });
}
