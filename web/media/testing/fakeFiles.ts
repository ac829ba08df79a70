// The shell's file commands over files held in memory, for tests of code
// that streams through file handles. Test-only.
import type { FakeShell } from "../../shell/testing/fakeShell";

interface OpenFile {
  path: string;
  position: number;
}

export interface FakeFiles {
  files: Map<string, Uint8Array>;
  /** Handles opened and not closed yet. */
  openHandles(): number;
  /** The largest single read asked for. */
  largestRead(): number;
}

export const CACHE_DIR = "/home/user/.cache/halvoren";

export function installFakeFiles(shell: FakeShell, initial: Record<string, Uint8Array> = {}): FakeFiles {
  const files = new Map(Object.entries(initial));
  const handles = new Map<number, OpenFile>();
  let nextRid = 1;
  let largest = 0;

  const handleOf = (args: Record<string, unknown>): OpenFile => {
    const file = handles.get(Number(args.rid));
    if (file === undefined) throw new Error(`no open file ${String(args.rid)}`);
    return file;
  };
  const bytesOf = (path: string): Uint8Array => {
    const bytes = files.get(path);
    if (bytes === undefined) throw new Error(`No such file or directory: ${path}`);
    return bytes;
  };

  shell
    .handle("plugin:path|resolve_directory", (args) =>
      args.directory === "AppCache" ? CACHE_DIR : Promise.reject(new Error("not faked")),
    )
    .handle("plugin:path|join", (args) => (args.paths as string[]).join("/").replace(/\/+/g, "/"))
    .handle("plugin:fs|mkdir", () => null)
    .handle("plugin:fs|open", (args) => {
      const path = String(args.path);
      const options = (args.options ?? {}) as { create?: boolean; truncate?: boolean };
      if (options.truncate === true || (options.create === true && !files.has(path)))
        files.set(path, new Uint8Array(0));
      bytesOf(path);
      const rid = nextRid++;
      handles.set(rid, { path, position: 0 });
      return rid;
    })
    .handle("plugin:fs|stat", (args) => ({
      isFile: true,
      isDirectory: false,
      isSymlink: false,
      size: bytesOf(String(args.path)).length,
      mode: 0o644,
      readonly: false,
    }))
    .handle("plugin:fs|seek", (args) => {
      const file = handleOf(args);
      file.position = Number(args.offset);
      return file.position;
    })
    .handle("plugin:fs|read", (args) => {
      const file = handleOf(args);
      const length = Number(args.len);
      largest = Math.max(largest, length);
      const part = bytesOf(file.path).slice(file.position, file.position + length);
      file.position += part.length;
      return part.buffer;
    })
    .handle("plugin:fs|write", (args, data = new Uint8Array(0)) => {
      const file = handleOf(args);
      const old = bytesOf(file.path);
      const end = Math.max(old.length, file.position + data.length);
      const grown = new Uint8Array(end);
      grown.set(old);
      grown.set(data, file.position);
      files.set(file.path, grown);
      file.position += data.length;
      return data.length;
    })
    .handle("plugin:fs|remove", (args) => {
      files.delete(String(args.path));
      return null;
    })
    .handle("plugin:resources|close", (args) => {
      handles.delete(Number(args.rid));
      return null;
    });

  return { files, openHandles: () => handles.size, largestRead: () => largest };
}
