/**
 * Several lines pasted into a checklist row: markers stripped, lines cut
 * and limited, and the rows the editor makes of them.
 */
import { describe, expect, it } from "vitest";

import { type ChecklistEditorRow, withRowText } from "./checklistEditorRows";
import { splitChecklistPaste } from "./checklistPaste";

const long = "a".repeat(150);

describe("splitChecklistPaste", () => {
  it.each([
    ["markers, an empty line and a blank one", "- milk\n2) bread\n[x] eggs\n\n   ", ["milk", "bread", "eggs"]],
    ["CRLF line ends", "one\r\ntwo\r\n", ["one", "two"]],
    [
      "every marker kind",
      "* a\n• b\n· c\n[ ] d\n[ X ] e\n[] f\n10. g\n\t-\th",
      ["a", "b", "c", "d", "e", "f", "g", "h"],
    ],
    ["only one marker goes", "- - nested", ["- nested"]],
    ["a number without its mark stays", "2024 plan", ["2024 plan"]],
    ["a line of 150 characters", long, ["a".repeat(100)]],
    ["nothing but blanks", "\n  \n\t", []],
  ])("%s", (_name, text, expected) => {
    expect(splitChecklistPaste(text)).toEqual(expected);
  });

  it("keeps the first 50 lines", () => {
    const lines = Array.from({ length: 60 }, (_, index) => `item ${index + 1}`);
    const items = splitChecklistPaste(lines.join("\n"));
    expect(items).toHaveLength(50);
    expect(items.at(-1)).toBe("item 50");
  });

  it("does not cut a character in half at the length limit", () => {
    const text = "a".repeat(99) + "😀";
    expect(splitChecklistPaste(text)).toEqual(["a".repeat(99)]);
  });
});

function rowsOf(count: number): ChecklistEditorRow[] {
  return Array.from({ length: count }, (_, index) => ({ key: index, id: `i-${index}`, text: `row ${index}` }));
}

function keyCounter(start: number): () => number {
  let next = start;
  return () => next++;
}

describe("withRowText", () => {
  it("puts the first pasted line in the row and the others right after it", () => {
    const rows = withRowText(rowsOf(3), 1, "- milk\n2) bread\n[x] eggs\n\n   ", keyCounter(3));
    expect(rows.map((row) => [row.key, row.id, row.text])).toEqual([
      [0, "i-0", "row 0"],
      [1, "i-1", "milk"],
      [3, "", "bread"],
      [4, "", "eggs"],
      [2, "i-2", "row 2"],
    ]);
  });

  it("inserts only as many rows as keep the dialog at 50: 60 lines into 10 rows", () => {
    const lines = Array.from({ length: 60 }, (_, index) => `line ${index + 1}`).join("\n");
    const rows = withRowText(rowsOf(10), 9, lines, keyCounter(10));
    expect(rows).toHaveLength(50);
    expect(rows[9].text).toBe("line 1");
    expect(rows.at(-1)?.text).toBe("line 41");
  });

  it.each([
    ["a paste without any line left empties the row", "\n  \n", ""],
    ["a typed value is cut to 100 characters", long, "a".repeat(100)],
  ])("%s", (_name, value, text) => {
    const rows = withRowText(rowsOf(2), 0, value, keyCounter(2));
    expect(rows.map((row) => row.text)).toEqual([text, "row 1"]);
  });
});
