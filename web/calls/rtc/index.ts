// The one module the call and meeting controllers use for peer
// connections: the browser's own where the web engine has WebRTC, the
// shell's engine where it has none (WebKitGTK here).
import { ShellPeerConnection, type ShellConfiguration } from "./shellPeerConnection";

export { toDomException } from "./errors";
export { ShellPeerConnection } from "./shellPeerConnection";
export type {
  IceCandidateInit,
  SessionDescriptionInit,
  ShellTrackEvent,
  ShellTransceiver,
} from "./shellPeerConnection";
export { ShellMediaStream, ShellMediaTrack } from "./shellTracks";
export { attachVideo } from "./video";
export type { AttachOptions } from "./video";
export { captureAsk, createMediaStream, enumerateDevices, getUserMedia, listEngineOutputs } from "./media";
export type { DeviceEntry, StreamConstraints, TrackConstraints } from "./media";
export type { AudioOutputDevice } from "../../shell/rtc";

/** True when the web engine brings its own RTCPeerConnection. */
export function hasNativePeerConnection(): boolean {
  return typeof globalThis.RTCPeerConnection === "function";
}

export function createPeerConnection(config: ShellConfiguration = {}): RTCPeerConnection | ShellPeerConnection {
  return hasNativePeerConnection() ? new RTCPeerConnection(config) : new ShellPeerConnection(config);
}

/** A stream as the call and meeting controllers hold it: the browser's or the engine's. */
export type CallStream = MediaStream | import("./shellTracks").ShellMediaStream;
/** A track of a `CallStream`. */
export type CallTrack = MediaStreamTrack | import("./shellTracks").ShellMediaTrack;
/** A peer connection made by `createPeerConnection`. */
export type CallPeerConnection = RTCPeerConnection | ShellPeerConnection;
