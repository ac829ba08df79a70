// The checklist editor's rows as text is typed or pasted into one of them.
import { splitChecklistPaste } from "./checklistPaste";
import { CHECKLIST_ITEM_MAX_LENGTH, CHECKLIST_MAX_ITEMS, cutToLength } from "./checklistRules";

export interface ChecklistEditorRow {
  key: number;
  /** The server's item id; "" for a row added here. */
  id: string;
  text: string;
}

/**
 * The rows once row `index` got `value`. A value of one line is the row's
 * new text (cut to the item length); one of several lines fills the row with
 * its first item and inserts the others right after it, as far as the
 * dialog's row limit allows.
 */
export function withRowText(
  rows: readonly ChecklistEditorRow[],
  index: number,
  value: string,
  newKey: () => number,
): ChecklistEditorRow[] {
  const row = rows[index];
  if (row === undefined) return [...rows];
  if (!/\n/.test(value)) {
    return rows.map((entry, at) =>
      at === index ? { ...entry, text: cutToLength(value, CHECKLIST_ITEM_MAX_LENGTH) } : entry,
    );
  }
  const [first = "", ...rest] = splitChecklistPaste(value);
  const room = Math.max(0, CHECKLIST_MAX_ITEMS - rows.length);
  const inserted = rest.slice(0, room).map((text) => ({ key: newKey(), id: "", text }));
  return [...rows.slice(0, index), { ...row, text: first }, ...inserted, ...rows.slice(index + 1)];
}
