// The tag editor's text: tag names typed with commas between them.

/** The separator the editor shows between names. */
export const TAG_SEPARATOR = ", ";

/** The names in the text: split at commas, trimmed, empty pieces dropped, each name once (without case). */
export function parseTagText(text: string): string[] {
  const seen = new Set<string>();
  const names: string[] = [];
  for (const piece of text.split(",")) {
    const name = piece.trim();
    const key = name.toLowerCase();
    if (name === "" || seen.has(key)) continue;
    seen.add(key);
    names.push(name);
  }
  return names;
}

/** The editor's text for an entry's tags. */
export function tagEditorText(names: readonly string[]): string {
  return names.join(TAG_SEPARATOR);
}

/** The text with a suggested name added at its end, unless one of its names is that name already (without case). */
export function appendSuggestedTag(text: string, name: string): string {
  const held = parseTagText(text).some((existing) => existing.toLowerCase() === name.toLowerCase());
  if (held) return text;
  const kept = text.replace(/[\s,]+$/, "");
  return kept === "" ? name : kept + TAG_SEPARATOR + name;
}

/**
 * What saving the editor's text does to an entry whose tags are `current`:
 * nothing when the names are the same, or when the text holds commas and
 * spaces but no name (a slip, not a wish to drop every tag); otherwise the
 * names to send. An emptied field sends no names, which takes the tags off.
 */
export function tagsToSave(text: string, current: readonly string[]): string[] | null {
  const names = parseTagText(text);
  if (names.length === 0 && text.trim() !== "") return null;
  const same =
    names.length === current.length && names.every((name, i) => name.toLowerCase() === current[i]?.toLowerCase());
  return same ? null : names;
}
