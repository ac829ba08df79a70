// Open files over the in-memory file system of fakeFiles.ts: the handle
// commands (open, stat, seek, read, write, close) the shell answers for code
// that streams a file part by part. Test-only.
import { posix } from "node:path";

import type { FakeShell } from "../../shell/testing/fakeShell";
import type { FakeFiles } from "./fakeFiles";

interface OpenFile {
  path: string;
  position: number;
}

export interface FakeFileHandles {
  /** Handles opened and not closed yet. */
  open(): number;
}

function fail(message: string): never {
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- the bridge rejects with texts
  throw message;
}

export function installFakeFileHandles(shell: FakeShell, disk: FakeFiles): FakeFileHandles {
  const handles = new Map<number, OpenFile>();
  let nextRid = 1;

  const handleOf = (args: Record<string, unknown>): OpenFile =>
    handles.get(Number(args.rid)) ?? fail(`no open file with the id ${String(args.rid)}`);
  const bytesOf = (path: string): Uint8Array =>
    disk.files.get(path) ?? fail(`failed to open file at path: ${path}: No such file or directory`);

  shell
    .handle("plugin:fs|open", (args) => {
      const path = String(args.path);
      const options = (args.options ?? {}) as { create?: boolean; truncate?: boolean };
      if (options.truncate === true || (options.create === true && !disk.files.has(path))) {
        if (!disk.folders.has(posix.dirname(path))) fail(`failed to open file at path: ${path}`);
        disk.files.set(path, new Uint8Array(0));
      }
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
      const part = bytesOf(file.path).slice(file.position, file.position + Number(args.len));
      file.position += part.length;
      return part.buffer;
    })
    .handle("plugin:fs|write", (args, data = new Uint8Array(0)) => {
      const file = handleOf(args);
      const old = bytesOf(file.path);
      const grown = new Uint8Array(Math.max(old.length, file.position + data.length));
      grown.set(old);
      grown.set(data, file.position);
      disk.files.set(file.path, grown);
      file.position += data.length;
      return data.length;
    })
    .handle("plugin:resources|close", (args) => {
      handles.delete(Number(args.rid));
      return null;
    });

  return { open: () => handles.size };
}
