import { describe, expect, it } from "vitest";

import { cutText, LINE_TEXT_LIMIT, lineText, ROW_TEXT_LIMIT } from "./textCut";

const FAMILY = "👨‍👩‍👧"; // three people joined by zero-width joiners: one character, 8 code units
const FLAG = "🇰🇷"; // two regional indicators: one character, 4 code units

describe("cutText", () => {
  const limit = 10;
  it.each([
    { name: "a short text stays whole", text: "hello", shown: "hello", cut: false },
    { name: "a text exactly at the limit stays whole", text: "0123456789", shown: "0123456789", cut: false },
    { name: "one unit over the limit is cut at it", text: "0123456789x", shown: "0123456789", cut: true },
    { name: "a surrogate pair across the cut is left out whole", text: "012345678😀", shown: "012345678", cut: true },
    { name: "a surrogate pair ending at the cut is kept", text: "01234567😀x", shown: "01234567😀", cut: true },
    { name: "a joined emoji across the cut is left out whole", text: `0123${FAMILY}`, shown: "0123", cut: true },
    { name: "a flag across the cut is left out whole", text: `012345678${FLAG}`, shown: "012345678", cut: true },
    { name: "a combining mark stays with its letter", text: "012345678e\u0301", shown: "012345678", cut: true },
    { name: "CR LF is not split", text: "012345678\r\n", shown: "012345678", cut: true },
  ])("$name", ({ text, shown, cut }) => {
    expect(cutText(text, limit)).toEqual({ text: shown, cut });
  });

  it("a character longer than the look-around is still cut between code points", () => {
    const text = `a${"\u0301".repeat(200)}`;
    const { text: shown, cut } = cutText(text, 100);
    expect(cut).toBe(true);
    expect(shown).toBe(text.slice(0, 100));
  });

  it("a text of megabytes keeps only the limit and ends on a whole character", () => {
    const huge = "😀".repeat(2_500_000); // 5,000,000 code units
    const row = cutText(huge, ROW_TEXT_LIMIT + 1);
    expect(row.cut).toBe(true);
    expect(row.text.length).toBe(ROW_TEXT_LIMIT);
    expect(row.text.endsWith("😀")).toBe(true);
  });
});

describe("lineText", () => {
  it.each([
    { name: "a short text is unchanged", text: "see you at 5", shown: "see you at 5" },
    { name: "a text at the limit is unchanged", text: "x".repeat(LINE_TEXT_LIMIT), shown: "x".repeat(LINE_TEXT_LIMIT) },
    {
      name: "a longer text ends with an ellipsis",
      text: "x".repeat(5_000_000),
      shown: `${"x".repeat(LINE_TEXT_LIMIT)}…`,
    },
  ])("$name", ({ text, shown }) => {
    expect(lineText(text)).toBe(shown);
  });
});
