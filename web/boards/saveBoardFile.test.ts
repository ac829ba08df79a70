import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { StorageClient } from "../server/storage";
import { boardSaveName } from "./boardSaveName";
import { saveBoardFile, type BoardFileSaveDeps } from "./saveBoardFile";
import { attachment } from "./testing/records";

const STORAGE = "http://127.0.0.1:8081";

beforeAll(() => StorageClient.client().initialize(STORAGE));
afterEach(() => vi.restoreAllMocks());

describe("the name proposed for a saved attachment", () => {
  it.each([
    ["report.pdf", "report.pdf"],
    ["../../.bashrc", "bashrc"],
    ["\u202Etxt.exe", "txt.exe"],
    [`${"x".repeat(5001)}.pdf`, `${"x".repeat(236)}.pdf`],
    ["/etc/passwd", "passwd"],
    ["C:\\Users\\bob\\plan.docx", "plan.docx"],
    ["folder/", "download"],
    ["..", "download"],
    [".", "download"],
    ["a/..", "download"],
    ["", "download"],
    ["   ", "download"],
    ["\u0000\u001f", "download"],
    ["bad\u0000name\u007f.txt", "badname.txt"],
    ['a:b?"c".txt', "a_b__c_.txt"],
    ["사진 1.jpg", "사진 1.jpg"],
  ])("%j -> %j", (filename, name) => {
    expect(boardSaveName(filename)).toBe(name);
  });
});

interface Recorded {
  asked: [string, string][];
  fetched: string[];
  written: [string, number[]][];
}

function deps(chosen: string | null, response: Response | Error): { deps: BoardFileSaveDeps; calls: Recorded } {
  const calls: Recorded = { asked: [], fetched: [], written: [] };
  return {
    calls,
    deps: {
      chooseSavePath: (name, title) => {
        calls.asked.push([name, title]);
        return Promise.resolve(chosen);
      },
      fetch: (url) => {
        calls.fetched.push(url);
        return response instanceof Error ? Promise.reject(response) : Promise.resolve(response);
      },
      write: (path, bytes) => {
        calls.written.push([path, [...bytes]]);
        return Promise.resolve();
      },
    },
  };
}

describe("saving an attachment", () => {
  const pdf = attachment({ original_url: "boards/b1/plan.pdf", filename: "../plan.pdf" });

  it("proposes the plain name, fetches the stored file and writes its bytes to the chosen path", async () => {
    const { deps: save, calls } = deps("/home/alice/plan.pdf", new Response(new Uint8Array([1, 2, 3])));
    await saveBoardFile(pdf, "Save file", save);
    expect(calls).toEqual({
      asked: [["plan.pdf", "Save file"]],
      fetched: [`${STORAGE}/boards/b1/plan.pdf`],
      written: [["/home/alice/plan.pdf", [1, 2, 3]]],
    });
  });

  it("stops when the dialog is cancelled", async () => {
    const { deps: save, calls } = deps(null, new Response("x"));
    await saveBoardFile(pdf, "Save file", save);
    expect(calls.fetched).toEqual([]);
  });

  it.each([
    {
      name: "a refused answer",
      response: new Response("no", { status: 404, statusText: "Not Found" }),
      log: ["[Board] Fetch failed:", 404, "Not Found"],
    },
    { name: "a failed fetch", response: new Error("offline"), log: ["[Board] Download failed:", new Error("offline")] },
  ])("logs $name and writes nothing", async ({ response, log }) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { deps: save, calls } = deps("/tmp/plan.pdf", response);
    await expect(saveBoardFile(pdf, "Save file", save)).resolves.toBeUndefined();
    expect(calls.written).toEqual([]);
    expect(logged).toHaveBeenCalledWith(...log);
  });
});
