// Streams, tracks and peer connections come either from the browser or
// from the shell's engine; these helpers do the few things a controller
// needs on either without mixing the two.
import {
  ShellMediaStream,
  ShellMediaTrack,
  ShellPeerConnection,
  type CallPeerConnection,
  type CallStream,
  type CallTrack,
} from "./rtc";

export function tracksOf(stream: CallStream): CallTrack[] {
  return stream instanceof ShellMediaStream ? stream.getTracks() : stream.getTracks();
}

export function stopStream(stream: CallStream | null): void {
  if (stream === null) return;
  for (const track of tracksOf(stream)) track.stop();
}

/** Adds `track` to `stream` unless a track with its id is already there. */
export function addToStream(stream: CallStream, track: CallTrack): void {
  if (stream instanceof ShellMediaStream) {
    if (!(track instanceof ShellMediaTrack)) throw new TypeError("a browser track in an engine stream");
    if (stream.getTrackById(track.id) === null) stream.addTrack(track);
    return;
  }
  if (track instanceof ShellMediaTrack) throw new TypeError("an engine track in a browser stream");
  if (stream.getTrackById(track.id) === null) stream.addTrack(track);
}

/** Sends `track` of `stream` on `connection`; both must come from the same engine. */
export async function addLocalTrack(
  connection: CallPeerConnection,
  track: CallTrack,
  stream: CallStream,
): Promise<void> {
  if (track instanceof ShellMediaTrack) {
    if (!(connection instanceof ShellPeerConnection)) throw new TypeError("an engine track on a browser connection");
    await connection.addTrack(track);
    return;
  }
  if (connection instanceof ShellPeerConnection || stream instanceof ShellMediaStream)
    throw new TypeError("a browser track on an engine connection");
  connection.addTrack(track, stream);
}
