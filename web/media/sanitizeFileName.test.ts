import { describe, expect, it } from "vitest";

import { MAX_FILE_NAME_BYTES, safeFileName, sanitizeFileName } from "./sanitizeFileName";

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

describe("safeFileName", () => {
  const long = "가".repeat(2000); // 3 bytes each
  const bytes = (text: string) => new TextEncoder().encode(text).length;

  it.each([
    { name: "report.pdf", expected: "report.pdf" },
    { name: ".bashrc", expected: "bashrc" },
    { name: "...hidden.txt", expected: "hidden.txt" },
    { name: " . .profile", expected: "profile" },
    { name: "../../.config/autostart/x.desktop", expected: "_.._.config_autostart_x.desktop" },
    { name: "\u202Etxt.exe", expected: "txt.exe" },
    { name: "invoice\u202Efdp.exe", expected: "invoicefdp.exe" },
    { name: "a\u2066b\u2069\u200E\u200F\u061C.txt", expected: "ab.txt" },
    { name: "zero\u200Bwidth\u200D\uFEFF.txt", expected: "zerowidth.txt" },
    { name: "bell\u0007del\u007fnext\u0085.txt", expected: "belldelnext.txt" },
    { name: "line\u2028para\u2029.txt", expected: "linepara.txt" },
    { name: 'a:b?"c"<d>|e*.txt', expected: "a_b__c__d__e_.txt" },
    { name: "C:\\Users\\bob\\plan.docx", expected: "C__Users_bob_plan.docx" },
    { name: "", expected: "fallback" },
    { name: "..", expected: "fallback" },
    { name: "\u202E\u200B", expected: "fallback" },
    { name: "  \u00a0 ", expected: "fallback" },
    { name: "사진 1.jpg", expected: "사진 1.jpg" },
    { name: "👩‍👩‍👧 family.png", expected: "👩👩👧 family.png" },
  ])("$name -> $expected", ({ name, expected }) => {
    expect(safeFileName(name, "fallback")).toBe(expected);
  });

  it.each([
    { what: "an ASCII name with an extension", name: `${"a".repeat(5001)}.pdf`, ending: "a.pdf" },
    { what: "a Korean name, cut between characters", name: `${long}.hwpx`, ending: "가.hwpx" },
    { what: "a name without an extension", name: "b".repeat(5005), ending: "b" },
    { what: "emoji, never cut inside one", name: `${"😀".repeat(100)}.txt`, ending: "😀.txt" },
  ])("$what is bounded in bytes and keeps its ending", ({ name, ending }) => {
    const safe = safeFileName(name, "fallback");
    expect(bytes(safe)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
    expect(bytes(safe)).toBeGreaterThan(MAX_FILE_NAME_BYTES - 4);
    expect(safe.endsWith(ending)).toBe(true);
    expect(safe).not.toContain("\uFFFD");
  });

  it("leaves a name at the bound as it is", () => {
    const name = `${"c".repeat(MAX_FILE_NAME_BYTES - 4)}.txt`;
    expect(safeFileName(name, "fallback")).toBe(name);
  });
});
