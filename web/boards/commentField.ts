// The comment field's rules: how tall it grows, and which Enter sends.

/** The field grows with its text up to this height (px), then scrolls. */
export const BOARD_COMMENT_MAX_HEIGHT = 140;

export interface CommentFieldMetrics {
  /** The field's scroll height while its height is automatic. */
  scrollHeight: number;
  /** The computed line height: a px value, or "normal". */
  lineHeight: string;
  fontSize: string;
  paddingTop: string;
  paddingBottom: string;
}

export interface CommentFieldSize {
  lines: number;
  height: number;
  scrolls: boolean;
}

function px(value: string): number {
  const parsed = parseFloat(value);
  return Number.isFinite(parsed) ? parsed : 0;
}

/** Lines and height for the field's content; a line height that is no number counts as 1.4 x the font size. */
export function commentFieldSize(metrics: CommentFieldMetrics): CommentFieldSize {
  const stated = parseFloat(metrics.lineHeight);
  const lineHeight = Number.isFinite(stated) && stated > 0 ? stated : 1.4 * px(metrics.fontSize);
  const content = metrics.scrollHeight - px(metrics.paddingTop) - px(metrics.paddingBottom);
  const lines = lineHeight > 0 ? Math.max(1, Math.round(content / lineHeight)) : 1;
  return {
    lines,
    height: Math.min(metrics.scrollHeight, BOARD_COMMENT_MAX_HEIGHT),
    scrolls: metrics.scrollHeight > BOARD_COMMENT_MAX_HEIGHT,
  };
}

/** Sizes `field` to its text; answers its line count. */
export function growCommentField(field: HTMLTextAreaElement): number {
  field.style.height = "auto";
  const style = getComputedStyle(field);
  const size = commentFieldSize({
    scrollHeight: field.scrollHeight,
    lineHeight: style.lineHeight,
    fontSize: style.fontSize,
    paddingTop: style.paddingTop,
    paddingBottom: style.paddingBottom,
  });
  field.style.height = `${size.height}px`;
  field.style.overflowY = size.scrolls ? "auto" : "hidden";
  return size.lines;
}

export interface CommentKey {
  key: string;
  shiftKey: boolean;
  isComposing: boolean;
  /** 229 while an input method holds the key. */
  keyCode: number;
}

/**
 * Enter sends, Shift+Enter breaks the line. The Enter that confirms an
 * input method's composition belongs to the method; some engines report it
 * after the composition ended, with only the key code 229 telling, so the
 * followed composition state and that code count too.
 */
export function isCommentSendKey(event: CommentKey, composing: boolean): boolean {
  if (event.key !== "Enter" || event.shiftKey) return false;
  return !(composing || event.isComposing || event.keyCode === 229);
}
