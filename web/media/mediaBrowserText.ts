// The short texts of the media browser's lists: sizes without a decimal
// below a megabyte, the engine's own short date, and track times.

const KIB = 1024;
const MIB = 1024 * 1024;

/** "" for no size; bytes below 1 KB, whole KB below 1 MB, else MB with one decimal. */
export function browserSizeText(bytes: number | undefined): string {
  if (bytes === undefined || !Number.isFinite(bytes) || bytes <= 0) return "";
  if (bytes < KIB) return `${Math.round(bytes)} B`;
  if (bytes < MIB) return `${Math.round(bytes / KIB)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}

/** The engine's default short date, whatever the interface language; "" for an unreadable time. */
export function browserDateText(time: string | undefined): string {
  if (time === undefined || time === "") return "";
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleDateString();
}

/** A track's time is shown as a voice clip's is. */
export { formatAudioTime as formatTrackTime } from "../content";

/** The parts that have text, joined by " · ". */
export function joinDetails(parts: readonly (string | undefined)[]): string {
  return parts.filter((part): part is string => part !== undefined && part !== "").join(" · ");
}
