// The composer field's rules: which key sends, and how tall the field grows
// (also the board's comment field, which only grows taller).

export const COMPOSER_MAX_HEIGHT = 98;

/** What the field's key handler needs of a key event. */
export interface ComposerKey {
  key: string;
  shiftKey: boolean;
  /** The input method is composing (the event's own flag). */
  isComposing: boolean;
  /** 229 while an input method holds the key. */
  keyCode: number;
}

/**
 * Enter sends, Shift+Enter breaks the line. The Enter that confirms an
 * input method's composition is the method's: some engines report it after
 * the composition ended, with only the key code 229 telling, so `composing`
 * (followed from the composition events) and the code count as well.
 */
export function isSendKey(event: ComposerKey, composing: boolean): boolean {
  if (event.key !== "Enter" || event.shiftKey) return false;
  return !(composing || event.isComposing || event.keyCode === 229);
}

export interface FieldMetrics {
  /** The field's scroll height while its height is 0. */
  contentHeight: number;
  /** The computed line height, "normal" or a px value. */
  lineHeight: string;
  /** The computed font size in px. */
  fontSize: string;
  paddingTop: string;
  paddingBottom: string;
}

export interface FieldSize {
  rows: number;
  height: number;
  /** The content is taller than the field: it scrolls inside. */
  scrolls: boolean;
}

function px(value: string): number {
  const parsed = parseFloat(value);
  return Number.isFinite(parsed) ? parsed : 0;
}

/** The field's rows and height for its content; a non-numeric line height counts as 1.4 x the font size. */
export function composerFieldSize(metrics: FieldMetrics, maxHeight: number = COMPOSER_MAX_HEIGHT): FieldSize {
  const parsedLine = parseFloat(metrics.lineHeight);
  const lineHeight = Number.isFinite(parsedLine) && parsedLine > 0 ? parsedLine : 1.4 * px(metrics.fontSize);
  const padding = px(metrics.paddingTop) + px(metrics.paddingBottom);
  const rows = lineHeight > 0 ? Math.max(1, Math.round((metrics.contentHeight - padding) / lineHeight)) : 1;
  return {
    rows,
    height: Math.min(metrics.contentHeight, maxHeight),
    scrolls: metrics.contentHeight > maxHeight,
  };
}

/** Grows `field` to its content, up to `maxHeight` px; answers its line count. */
export function growField(field: HTMLTextAreaElement, maxHeight: number = COMPOSER_MAX_HEIGHT): number {
  field.style.height = "0px";
  const style = getComputedStyle(field);
  const size = composerFieldSize(
    {
      contentHeight: field.scrollHeight,
      lineHeight: style.lineHeight,
      fontSize: style.fontSize,
      paddingTop: style.paddingTop,
      paddingBottom: style.paddingBottom,
    },
    maxHeight,
  );
  field.style.height = `${size.height}px`;
  field.style.overflowY = size.scrolls ? "auto" : "hidden";
  return size.rows;
}

/** What the shortcut test needs of a key event. */
export interface ShortcutKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** Cmd/Ctrl+E, without Shift and Alt: opens the large text editor. */
export function isExpandEditorShortcut(event: ShortcutKey): boolean {
  return (
    (event.key === "e" || event.key === "E") && (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey
  );
}

/** "⌘E" where the platform is Apple's, else "Ctrl+E"; both names are looked at. */
export function expandEditorShortcutFor(userAgent: string, platform: string): string {
  return /Mac|iPhone|iPad|iPod/.test(`${userAgent} ${platform}`) ? "⌘E" : "Ctrl+E";
}

export const EXPAND_EDITOR_SHORTCUT: string =
  typeof navigator === "undefined" ? "Ctrl+E" : expandEditorShortcutFor(navigator.userAgent, navigator.platform);
