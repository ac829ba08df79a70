import { describe, expect, it } from "vitest";

import { sanitizeFileName } from "./sanitizeFileName";

describe("sanitizeFileName", () => {
  it.each([
    ["report.pdf", "report.pdf"],
    ["a:b?.txt", "a_b_.txt"],
    ['\\/:*?"<>|', "_________"],
    ["tab\there\u0000\u001f.txt", "tab_here__.txt"],
    ["  spaced name.txt  ", "spaced name.txt"],
    ["/etc/passwd", "_etc_passwd"],
    ["../../.bashrc", ".._.._.bashrc"],
    ["", "file"],
    ["   ", "file"],
    [".", "file"],
    ["..", "file"],
    ["...", "file"],
    [" .... ", "file"],
    ["..a", "..a"],
    ["사진 1.jpg", "사진 1.jpg"],
  ])("%j becomes %j", (name, expected) => {
    expect(sanitizeFileName(name)).toBe(expected);
  });
});
