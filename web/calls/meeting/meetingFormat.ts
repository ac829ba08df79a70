// Small rules of the meeting screen: the elapsed-time text, the meeting's
// public link and whether a stream has a picture worth showing.
import { webSiteUrl } from "../../server/serverConfig";
import type { CallStream } from "../rtc";

const pad = (value: number) => String(value).padStart(2, "0");

/** "h:mm:ss" from one hour on (hours not padded), else "mm:ss". */
export function formatElapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = whole % 60;
  return hours > 0 ? `${hours}:${pad(minutes)}:${pad(rest)}` : `${pad(minutes)}:${pad(rest)}`;
}

/** The web site's address of a meeting, by its plain code (never the display form). */
export function meetingLink(code: string, base: string = webSiteUrl()): string {
  return `${base}/m/${code}`;
}

/**
 * True when a video track of the stream is live and not muted: a remote
 * camera whose packets stopped (or never came) would otherwise show black.
 */
export function hasLiveVideo(stream: CallStream | null): boolean {
  if (stream === null) return false;
  return stream.getVideoTracks().some((track) => track.readyState === "live" && !isMuted(track));
}

// The engine's tracks have no muted flag: they are live until they end.
function isMuted(track: object): boolean {
  return "muted" in track && track.muted === true;
}

/** The first letter of a name (a whole emoji counts as one), "?" for an empty one. */
export function initialOf(name: string): string {
  return [...name.trim()][0] ?? "?";
}
