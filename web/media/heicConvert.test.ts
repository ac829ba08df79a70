import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { shellFailure } from "../shell/core";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { CONVERT_HEIC_COMMAND, convertHeicInShell } from "./heicConvert";

const CACHE = "/home/u/.cache/org.halvoren.app";

describe("convertHeicInShell", () => {
  let shell: FakeShell;
  let uninstall: () => void;
  const files = new Map<string, Uint8Array>();

  beforeEach(() => {
    files.clear();
    shell = new FakeShell()
      .handle("plugin:path|resolve_directory", () => CACHE)
      .handle("plugin:path|join", (args) => (args.paths as string[]).join("/"))
      .handle("plugin:fs|mkdir", () => null)
      .handle("plugin:fs|write_file", (args, bytes) => void files.set(String(args.path), bytes ?? new Uint8Array()))
      .handle("plugin:fs|read_file", (args) => files.get(String(args.path))?.slice().buffer ?? shellFailure("missing"))
      .handle("plugin:fs|remove", (args) => void files.delete(String(args.path)));
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("writes the photo into the cache, reads the JPEG back and removes both files", async () => {
    shell.handle(CONVERT_HEIC_COMMAND, (args) => {
      files.set(`${CACHE}/heic_convert/out.jpg`, Uint8Array.from([0xff, 0xd8, 0xff, 0xd9]));
      return { path: `${CACHE}/heic_convert/out.jpg`, width: 1200, height: 900, edge: args.edge };
    });
    const converted = await convertHeicInShell(new Blob([Uint8Array.from([1, 2, 3])]), 2560);

    expect(converted?.jpeg.type).toBe("image/jpeg");
    expect([...new Uint8Array((await converted?.jpeg.arrayBuffer()) ?? new ArrayBuffer(0))]).toEqual([
      0xff, 0xd8, 0xff, 0xd9,
    ]);
    expect(converted).toMatchObject({ width: 1200, height: 900 });
    const [call] = shell.callsOf(CONVERT_HEIC_COMMAND);
    expect(String(call?.args.path)).toMatch(new RegExp(`^${CACHE}/heic_convert/[0-9a-f-]+\\.heic$`));
    expect(call?.args.edge).toBe(2560);
    expect(files.size).toBe(0);
  });

  it.each<[string, number, number]>([
    ["no limit", Infinity, 0],
    ["a fractional limit", 1279.6, 1280],
  ])("asks for %s as edge %s", async (_, maxEdge, edge) => {
    shell.handle(CONVERT_HEIC_COMMAND, () => shellFailure("stop here"));
    await expect(convertHeicInShell(new Blob([]), maxEdge)).rejects.toBe("stop here");
    expect(shell.callsOf(CONVERT_HEIC_COMMAND)[0]?.args.edge).toBe(edge);
  });

  it("removes the written photo when the shell cannot convert it", async () => {
    shell.handle(CONVERT_HEIC_COMMAND, () => shellFailure("the HEIC file could not be decoded: Invalid input"));
    await expect(convertHeicInShell(new Blob([Uint8Array.from([1])]), 2560)).rejects.toMatch(/could not be decoded/);
    expect(shell.callsOf("plugin:fs|write_file")).toHaveLength(1);
    expect(files.size).toBe(0);
  });
});
