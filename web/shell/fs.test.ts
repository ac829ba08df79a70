import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { readDir, readFile, readTextFileLines, writeTextFile } from "./fs";
import { FakeShell, installFakeShell } from "./testing/fakeShell";

describe("file access", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("reads and writes contents as raw bytes, text as UTF-8", async () => {
    shell.handle("plugin:fs|read_file", () => new Uint8Array([0, 200, 255]).buffer);
    shell.handle("plugin:fs|write_file", () => null);
    await expect(readFile("a.bin", { baseDir: "AppCache" })).resolves.toEqual(new Uint8Array([0, 200, 255]));
    await writeTextFile("/home/u/message.txt", "안녕\n");
    expect(shell.calls).toEqual([
      {
        cmd: "plugin:fs|read_file",
        args: { path: "a.bin", options: { baseDir: "AppCache" } },
        bytes: new Uint8Array(),
      },
      {
        cmd: "plugin:fs|write_file",
        args: { path: "/home/u/message.txt", options: {} },
        bytes: new TextEncoder().encode("안녕\n"),
      },
    ]);
  });

  it("refuses a listing whose entries lack their flags", async () => {
    shell.handle("plugin:fs|read_dir", () => [{ name: "x.part" }]);
    await expect(readDir("/cache/halvoren-open/a1")).rejects.toMatch(/^plugin:fs\|read_dir answered /);
  });

  describe("lines of a text file", () => {
    beforeEach(() => {
      const batches = [
        { lines: ["one", "two"], done: false },
        { lines: ["three"], done: true },
      ];
      shell
        .handle("plugin:fs|read_text_file_lines", () => 4)
        .handle("plugin:fs|read_text_file_lines_next", () => batches.shift())
        .handle("plugin:resources|close", () => null);
    });

    it("come batch after batch until the shell says done, and the shell forgets the file itself", async () => {
      const lines: string[] = [];
      for await (const line of readTextFileLines("/tmp/log.txt")) lines.push(line);
      expect(lines).toEqual(["one", "two", "three"]);
      expect(shell.callsOf("plugin:fs|read_text_file_lines_next")).toHaveLength(2);
      expect(shell.callsOf("plugin:resources|close")).toHaveLength(0);
    });

    it("close the file when the reader stops early", async () => {
      for await (const line of readTextFileLines("/tmp/log.txt")) if (line === "one") break;
      expect(shell.callsOf("plugin:fs|read_text_file_lines_next")).toHaveLength(1);
      expect(shell.callsOf("plugin:resources|close").map((call) => call.args)).toEqual([{ rid: 4 }]);
    });
  });
});
