// The texts and colours an attachment is shown with: its size, a clip's
// time, and the extension label of a file row's icon.

const KIB = 1024;
const MIB = 1024 * 1024;

/** "" for no size; B, KB (one decimal) or MB (one decimal), never larger. */
export function formatAttachmentSize(bytes: number | undefined): string {
  if (bytes === undefined || !Number.isFinite(bytes) || bytes <= 0) return "";
  if (bytes < KIB) return `${Math.floor(bytes)} B`;
  if (bytes < MIB) return `${(bytes / KIB).toFixed(1)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}

/** Minutes and zero-padded seconds: 7 s is "0:07", 750 s is "12:30". */
export function formatAudioTime(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  const minutes = Math.floor(whole / 60);
  return `${minutes}:${String(whole % 60).padStart(2, "0")}`;
}

/** The text after the last "." (the whole name without one), upper-cased; "" without a name. */
export function extensionLabel(filename: string | undefined): string {
  if (filename === undefined || filename === "") return "";
  return filename.slice(filename.lastIndexOf(".") + 1).toUpperCase();
}

/** What the icon square shows: a short label itself, a long or missing one as "FILE". */
export function fileIconText(label: string): string {
  return label !== "" && label.length <= 4 ? label : "FILE";
}

const COLOUR_GROUPS: readonly (readonly [string, readonly string[]])[] = [
  ["#d93025", ["PDF"]],
  ["#1a73e8", ["DOC", "DOCX", "HWP", "HWPX"]],
  ["#188038", ["XLS", "XLSX", "CSV"]],
  ["#e8710a", ["PPT", "PPTX"]],
  ["#7b3fbf", ["ZIP", "7Z", "RAR"]],
];

const COLOUR_BY_LABEL: ReadonlyMap<string, string> = new Map(
  COLOUR_GROUPS.flatMap(([colour, labels]) => labels.map((label) => [label, colour] as const)),
);

export const NEUTRAL_ICON_COLOUR = "var(--text-secondary)";

/** The icon square's background for an extension label. */
export function extensionColour(label: string): string {
  return COLOUR_BY_LABEL.get(label) ?? NEUTRAL_ICON_COLOUR;
}
