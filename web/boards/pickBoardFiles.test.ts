// Picked and dropped paths read into named, typed file objects; a cancel or
// any failure gives no files.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  chosen: null as string[] | null | Error,
  unreadable: new Set<string>(),
}));

vi.mock("../shell/dialog", () => ({
  open: () => (shell.chosen instanceof Error ? Promise.reject(shell.chosen) : Promise.resolve(shell.chosen)),
}));
vi.mock("../shell/fs", () => ({
  readFile: (path: string) =>
    shell.unreadable.has(path)
      ? Promise.reject(new Error(`cannot read ${path}`))
      : Promise.resolve(new TextEncoder().encode(`bytes of ${path}`)),
}));
vi.mock("../media", async () => {
  const drop = await import("../media/fileDrop");
  return { fileInfoFromPath: drop.fileInfoFromPath };
});

const { pickBoardFiles, readDroppedFiles } = await import("./pickBoardFiles");

async function described(files: File[]) {
  return Promise.all(files.map(async (file) => ({ name: file.name, type: file.type, text: await file.text() })));
}

beforeEach(() => {
  shell.chosen = null;
  shell.unreadable = new Set();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("pickBoardFiles", () => {
  it("reads each chosen path as a file named and typed by its path", async () => {
    shell.chosen = ["/home/u/Photos/cat.JPG", "/home/u/doc.pdf", "/home/u/notes"];
    expect(await described(await pickBoardFiles())).toEqual([
      { name: "cat.JPG", type: "image/jpeg", text: "bytes of /home/u/Photos/cat.JPG" },
      { name: "doc.pdf", type: "application/pdf", text: "bytes of /home/u/doc.pdf" },
      { name: "notes", type: "application/octet-stream", text: "bytes of /home/u/notes" },
    ]);
  });

  it.each([
    { what: "the dialog is cancelled", chosen: null, unreadable: [], logged: false },
    { what: "nothing is chosen", chosen: [], unreadable: [], logged: false },
    { what: "the dialog fails", chosen: new Error("no portal"), unreadable: [], logged: true },
    { what: "one chosen file cannot be read", chosen: ["/a.png", "/b.png"], unreadable: ["/b.png"], logged: true },
  ])("gives no files when $what", async ({ chosen, unreadable, logged }) => {
    shell.chosen = chosen;
    shell.unreadable = new Set(unreadable);
    expect(await pickBoardFiles()).toEqual([]);
    expect(vi.mocked(console.error).mock.calls.map((call): unknown => call[0])).toEqual(
      logged ? ["파일 선택 실패:"] : [],
    );
  });
});

describe("readDroppedFiles", () => {
  it("reads the dropped paths in order", async () => {
    expect((await readDroppedFiles(["/x/one.mp4", "/x/two.txt"], "drop failed:")).map((f) => [f.name, f.type])).toEqual(
      [
        ["one.mp4", "video/mp4"],
        ["two.txt", "text/plain"],
      ],
    );
  });

  it("logs a failure under the caller's text and gives no files", async () => {
    shell.unreadable = new Set(["/x/gone.pdf"]);
    expect(await readDroppedFiles(["/x/one.pdf", "/x/gone.pdf"], "게시판 첨부 드롭 실패:")).toEqual([]);
    expect(vi.mocked(console.error).mock.calls.map((call): unknown => call[0])).toEqual(["게시판 첨부 드롭 실패:"]);
  });
});
