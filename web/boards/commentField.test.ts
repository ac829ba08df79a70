import { describe, expect, it } from "vitest";

import { BOARD_COMMENT_MAX_HEIGHT, commentFieldSize, isCommentSendKey } from "./commentField";

describe("the comment field's size", () => {
  const metrics = { lineHeight: "20px", fontSize: "14px", paddingTop: "7px", paddingBottom: "7px" };
  it.each([
    { name: "one line is one line high", scrollHeight: 34, size: { lines: 1, height: 34, scrolls: false } },
    { name: "an empty field counts one line", scrollHeight: 14, size: { lines: 1, height: 14, scrolls: false } },
    { name: "three lines grow the field", scrollHeight: 74, size: { lines: 3, height: 74, scrolls: false } },
    { name: "exactly the limit does not scroll", scrollHeight: 140, size: { lines: 6, height: 140, scrolls: false } },
    {
      name: "twenty lines stop at 140 px and scroll",
      scrollHeight: 414,
      size: { lines: 20, height: 140, scrolls: true },
    },
  ])("$name", ({ scrollHeight, size }) => {
    expect(commentFieldSize({ ...metrics, scrollHeight })).toEqual(size);
  });

  it("reads a line height of 'normal' as 1.4 x the font size", () => {
    // 10 px font: 14 px lines; 4 lines of content plus 10 px of padding.
    expect(
      commentFieldSize({
        scrollHeight: 66,
        lineHeight: "normal",
        fontSize: "10px",
        paddingTop: "5px",
        paddingBottom: "5px",
      }),
    ).toEqual({ lines: 4, height: 66, scrolls: false });
    expect(BOARD_COMMENT_MAX_HEIGHT).toBe(140);
  });
});

describe("which Enter sends a comment", () => {
  it.each([
    { name: "Enter", key: "Enter", shiftKey: false, isComposing: false, keyCode: 13, composing: false, sends: true },
    {
      name: "Shift+Enter",
      key: "Enter",
      shiftKey: true,
      isComposing: false,
      keyCode: 13,
      composing: false,
      sends: false,
    },
    {
      name: "Enter during a composition",
      key: "Enter",
      shiftKey: false,
      isComposing: true,
      keyCode: 13,
      composing: false,
      sends: false,
    },
    {
      name: "Enter after compositionstart",
      key: "Enter",
      shiftKey: false,
      isComposing: false,
      keyCode: 13,
      composing: true,
      sends: false,
    },
    {
      name: "Enter held by the input method",
      key: "Enter",
      shiftKey: false,
      isComposing: false,
      keyCode: 229,
      composing: false,
      sends: false,
    },
    { name: "another key", key: "a", shiftKey: false, isComposing: false, keyCode: 65, composing: false, sends: false },
  ])("$name: $sends", ({ composing, sends, ...event }) => {
    expect(isCommentSendKey(event, composing)).toBe(sends);
  });
});
