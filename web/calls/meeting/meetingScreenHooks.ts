// Timers and platform hooks of the meeting screen.
import { useEffect, useState } from "react";

import type { CallStream } from "../rtc";
import { hasLiveVideo } from "./meetingFormat";

/** The current time, renewed every second while `ticking`. */
export function useSecondClock(ticking: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!ticking) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [ticking]);
  return now;
}

/** Whole seconds from `startedAt` to `now`, never below 0. */
export function elapsedSeconds(startedAt: number | null, now: number): number {
  return startedAt === null ? 0 : Math.max(0, Math.floor((now - startedAt) / 1000));
}

/**
 * Keeps the screen awake while `active`: asked for when the document is
 * visible and again each time it becomes visible (the system lets the lock
 * go while hidden), let go when no longer active. Failures are ignored: an
 * idle screen is an annoyance, not a fault.
 */
export function useScreenWakeLock(active: boolean): void {
  useEffect(() => {
    const wakeLock = typeof navigator === "undefined" ? undefined : navigator.wakeLock;
    if (!active || wakeLock === undefined) return;
    let held: WakeLockSentinel | null = null;
    let stopped = false;
    const request = () => {
      if (document.visibilityState !== "visible") return;
      wakeLock.request("screen").then(
        (sentinel) => {
          if (stopped) {
            sentinel.release().catch(() => {});
            return;
          }
          if (held !== null && !held.released) held.release().catch(() => {});
          held = sentinel;
        },
        () => {},
      );
    };
    request();
    document.addEventListener("visibilitychange", request);
    return () => {
      stopped = true;
      document.removeEventListener("visibilitychange", request);
      held?.release().catch(() => {});
    };
  }, [active]);
}

/**
 * Whether the stream has a picture to show, followed as its video tracks
 * are muted (packets stop), unmuted or ended: a remote camera starts muted
 * until its first packets arrive.
 */
export function useLiveVideo(stream: CallStream | null): boolean {
  const [, setVersion] = useState(0);
  const tracks = stream?.getVideoTracks() ?? [];
  const trackKey = tracks.map((track) => track.id).join(" ");
  useEffect(() => {
    const watched = (stream?.getVideoTracks() ?? []).filter(
      (track): track is MediaStreamTrack => "addEventListener" in track,
    );
    const changed = () => setVersion((version) => version + 1);
    for (const track of watched) for (const type of TRACK_EVENTS) track.addEventListener(type, changed);
    return () => {
      for (const track of watched) for (const type of TRACK_EVENTS) track.removeEventListener(type, changed);
    };
  }, [stream, trackKey]);
  return hasLiveVideo(stream);
}

const TRACK_EVENTS = ["mute", "unmute", "ended"] as const;
