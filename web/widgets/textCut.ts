// A message text may be megabytes long. Laying all of it out in a row, a
// preview or a toast freezes the window for as long as the engine shapes it,
// even where the style shows only a few lines of it. So every place that shows
// a text shows a cut of it, made once, long enough that what the style shows
// of the cut equals what it would show of the whole. The whole text still goes
// wherever it is read in full: copying, editing, the full-text window.
import { graphemeSegmenter } from "./graphemes";

/**
 * Code units kept of a text drawn in a row under a line clamp: more than 12
 * lines of the widest bubble hold even at the smallest font scale, so a cut
 * text overflows its clamp just as the whole one would.
 */
export const ROW_TEXT_LIMIT = 16_384;

/** Code units kept of a text shown on one to three lines (lists, quotes, toasts, notifications). */
export const LINE_TEXT_LIMIT = 1_000;

/** Code units before and after the cut that are enough to find a character boundary near it. */
const BOUNDARY_WINDOW = 64;

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/**
 * Where to cut `text` to at most `limit` code units without splitting a
 * user-perceived character: an emoji, a flag or a letter with its combining
 * marks stays whole (on the side left out), never half a surrogate pair.
 */
function boundaryAtOrBefore(text: string, limit: number): number {
  const before = text.charCodeAt(limit - 1);
  const after = text.charCodeAt(limit);
  // Two ASCII characters never make one grapheme, bar CR LF: most cuts need
  // no segmenter.
  if (before < 0x80 && after < 0x80 && !(before === 0x0d && after === 0x0a)) return limit;
  const start = Math.max(0, limit - BOUNDARY_WINDOW);
  let boundary = 0;
  for (const { index } of graphemeSegmenter().segment(text.slice(start, limit + BOUNDARY_WINDOW))) {
    if (start + index > limit) break;
    boundary = start + index;
  }
  if (boundary > start) return boundary;
  // One character longer than the window (a long run of combining marks):
  // cut between code points at least.
  return isHighSurrogate(before) ? limit - 1 : limit;
}

export interface TextCut {
  /** The text itself when it is short enough, else its first whole characters. */
  text: string;
  /** True when something was left out. */
  cut: boolean;
}

/** At most `limit` code units of `text`, ending on a whole character. */
export function cutText(text: string, limit: number): TextCut {
  if (text.length <= limit) return { text, cut: false };
  return { text: text.slice(0, boundaryAtOrBefore(text, limit)), cut: true };
}

function markedCut(text: string, limit: number): string {
  const { text: shown, cut } = cutText(text, limit);
  return cut ? `${shown}…` : shown;
}

/** A text shown on a line or a few: cut, with "…" where something was left out. */
export function lineText(text: string): string {
  return markedCut(text, LINE_TEXT_LIMIT);
}

/** A text a row shows without a clamp (captions, system lines): cut, with "…" where something was left out. */
export function rowText(text: string): string {
  return markedCut(text, ROW_TEXT_LIMIT);
}
