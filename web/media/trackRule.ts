// The toolkit calls a conversion valid when it dropped a track but what is
// left still makes a file. An upload must never lose its picture or its
// sound that way, so the conversion is only used when it carries the video
// track and, when the source has one, the audio track.

export interface TrackUse<Track> {
  isValid: boolean;
  utilizedTracks: readonly Track[];
  discardedTracks: readonly { track: Track; reason: string }[];
}

/** Null when the conversion may run; otherwise why not, for the log. */
export function trackRuleRefusal<Track>(conversion: TrackUse<Track>, video: Track, audio: Track | null): string | null {
  const dropped = conversion.discardedTracks.map((entry) => entry.reason).join(", ");
  if (!conversion.isValid) return `invalid conversion (discarded: ${dropped || "none"})`;
  if (!conversion.utilizedTracks.includes(video)) return `the video track would be lost (${dropped || "unused"})`;
  if (audio !== null && !conversion.utilizedTracks.includes(audio)) {
    return `the audio track would be lost (${dropped || "unused"})`;
  }
  return null;
}
