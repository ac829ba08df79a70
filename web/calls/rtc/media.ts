// Own media for calls and meetings: the device list and the capture of the
// microphone and camera. Where the web engine has its own (Chromium), both
// are handed through; otherwise the shell's engine captures, and what the
// page holds are ShellMediaTracks that its peer connections accept.
import * as engine from "../../shell/rtc";
import { toDomException } from "./errors";
import { ShellMediaStream, ShellMediaTrack } from "./shellTracks";

/** The part of MediaTrackConstraints the controllers use. */
type Range = number | { exact?: number; ideal?: number; min?: number; max?: number };
type DeviceIdConstraint = string | string[] | { exact?: string | string[]; ideal?: string | string[] };
export interface TrackConstraints {
  deviceId?: DeviceIdConstraint;
  width?: Range;
  height?: Range;
  frameRate?: Range;
}
export interface StreamConstraints {
  audio?: boolean | TrackConstraints;
  video?: boolean | TrackConstraints;
}

export interface DeviceEntry {
  deviceId: string;
  kind: "audioinput" | "audiooutput" | "videoinput";
  label: string;
  groupId: string;
}

function hasNativeMedia(): boolean {
  return typeof globalThis.RTCPeerConnection === "function" && typeof navigator.mediaDevices === "object";
}

// The number a range asks for: the exact one, else the ideal one, else a bound.
function wanted(range: Range | undefined): number | undefined {
  if (range === undefined) return undefined;
  if (typeof range === "number") return range;
  return range.exact ?? range.ideal ?? range.max ?? range.min;
}

function firstId(value: string | string[] | undefined): string | undefined {
  return Array.isArray(value) ? value[0] : value;
}

/** One kind of the constraints as the engine takes it. */
export function captureAsk(constraint: boolean | TrackConstraints | undefined): boolean | engine.CaptureAsk {
  if (constraint === undefined || typeof constraint === "boolean") return constraint ?? false;
  const ask: engine.CaptureAsk = {};
  const id = constraint.deviceId;
  if (typeof id === "string" || Array.isArray(id)) ask.deviceId = firstId(id);
  else if (id !== undefined) {
    ask.deviceId = firstId(id.exact) ?? firstId(id.ideal);
    if (id.exact !== undefined) ask.exact = true;
  }
  const width = wanted(constraint.width);
  const height = wanted(constraint.height);
  const frameRate = wanted(constraint.frameRate);
  if (width !== undefined) ask.width = width;
  if (height !== undefined) ask.height = height;
  if (frameRate !== undefined) ask.frameRate = frameRate;
  return ask;
}

// The window's grants leave the engine out: the browser's answer to a
// refused permission.
function refused(failure: unknown): boolean {
  return typeof failure === "string" && failure.startsWith("Command ") && failure.includes(" not allowed");
}

export async function enumerateDevices(): Promise<DeviceEntry[]> {
  if (hasNativeMedia()) return navigator.mediaDevices.enumerateDevices();
  try {
    return await engine.enumerateDevices();
  } catch (failure) {
    if (refused(failure)) return [];
    throw toDomException(failure);
  }
}

/** The outputs the shell's engine plays received audio on; none where the window may not ask. */
export async function listEngineOutputs(): Promise<engine.AudioOutputDevice[]> {
  try {
    return await engine.audioOutputs();
  } catch (failure) {
    if (refused(failure)) return [];
    throw toDomException(failure);
  }
}

// Each captured track hears the engine's events about itself until it ends.
async function follow(track: ShellMediaTrack): Promise<void> {
  const unlisten = await engine.listenTracks((event) => {
    if (event.track !== track.id) return;
    if (event.type === "level") track.receiveLevel(event.level);
    else track.endFromEngine();
  });
  if (track.readyState === "ended") unlisten();
  else track.whenStopped(unlisten);
}

export async function getUserMedia(constraints: StreamConstraints): Promise<MediaStream | ShellMediaStream> {
  if (hasNativeMedia()) return navigator.mediaDevices.getUserMedia(constraints);
  const audio = captureAsk(constraints.audio);
  const video = captureAsk(constraints.video);
  if (audio === false && video === false) throw new TypeError("getUserMedia: audio or video must be asked for");
  let captured: engine.CapturedTrack[];
  try {
    captured = await engine.getUserMedia({ audio, video });
  } catch (failure) {
    if (refused(failure)) throw new DOMException("the camera and microphone are not allowed here", "NotAllowedError");
    throw toDomException(failure);
  }
  const tracks = captured.map((t) => new ShellMediaTrack(t.kind, t.id, { label: t.label, captured: true }));
  await Promise.all(tracks.map(follow));
  return new ShellMediaStream(tracks);
}

/** A stream to collect tracks in: the browser's where it has one. */
export function createMediaStream(): MediaStream | ShellMediaStream {
  return hasNativeMedia() ? new MediaStream() : new ShellMediaStream();
}
