// The running duration of a connected call as the call screen shows it.

/**
 * Whole minutes (at least two digits, never wrapped into hours), a colon,
 * then the seconds in two digits: 75 minutes read "75:00".
 */
export function formatCallDuration(elapsedMs: number): string {
  const totalSeconds = Math.floor(Math.max(0, elapsedMs) / 1000);
  const minutes = Math.floor(totalSeconds / 60);
  const seconds = totalSeconds % 60;
  return `${String(minutes).padStart(2, "0")}:${String(seconds).padStart(2, "0")}`;
}
