// Turning pasted text into checklist items: one item per line, without the
// list markers people copy along from notes and other lists.
import { CHECKLIST_ITEM_MAX_LENGTH, CHECKLIST_MAX_ITEMS, cutToLength } from "./checklistRules";

/**
 * One list marker at the start of a line, with the blanks around it: a dash,
 * star or bullet, a box ("[ ]", "[x]", "[X]") or a number ("1." / "2)").
 */
export const LIST_BULLET_PATTERN = /^[ \t]*(?:[-*•·]|\[[ \t]*[xX]?[ \t]*\]|\d+[.)])[ \t]*/;

/** The item texts of a multi-line paste: markers removed, trimmed, cut, blank lines dropped, at most 50. */
export function splitChecklistPaste(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => cutToLength(line.replace(LIST_BULLET_PATTERN, "").trim(), CHECKLIST_ITEM_MAX_LENGTH))
    .filter((line) => line !== "")
    .slice(0, CHECKLIST_MAX_ITEMS);
}
