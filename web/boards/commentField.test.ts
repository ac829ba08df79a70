import { describe, expect, it } from "vitest";

import { composerFieldSize } from "../conversation";
import { BOARD_COMMENT_MAX_HEIGHT } from "./commentField";

describe("the comment field's size", () => {
  const metrics = { lineHeight: "20px", fontSize: "14px", paddingTop: "7px", paddingBottom: "7px" };
  it.each([
    { name: "one line is one line high", contentHeight: 34, size: { rows: 1, height: 34, scrolls: false } },
    { name: "an empty field counts one line", contentHeight: 14, size: { rows: 1, height: 14, scrolls: false } },
    { name: "three lines grow the field", contentHeight: 74, size: { rows: 3, height: 74, scrolls: false } },
    { name: "exactly the limit does not scroll", contentHeight: 140, size: { rows: 6, height: 140, scrolls: false } },
    {
      name: "twenty lines stop at 140 px and scroll",
      contentHeight: 414,
      size: { rows: 20, height: 140, scrolls: true },
    },
  ])("$name", ({ contentHeight, size }) => {
    expect(composerFieldSize({ ...metrics, contentHeight }, BOARD_COMMENT_MAX_HEIGHT)).toEqual(size);
  });

  it("reads a line height of 'normal' as 1.4 x the font size", () => {
    // 10 px font: 14 px lines; 4 lines of content plus 10 px of padding.
    expect(
      composerFieldSize(
        { contentHeight: 66, lineHeight: "normal", fontSize: "10px", paddingTop: "5px", paddingBottom: "5px" },
        BOARD_COMMENT_MAX_HEIGHT,
      ),
    ).toEqual({ rows: 4, height: 66, scrolls: false });
    expect(BOARD_COMMENT_MAX_HEIGHT).toBe(140);
  });
});
