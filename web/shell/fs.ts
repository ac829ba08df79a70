// File access for the page, held by the shell to the paths its scope
// admits. File contents travel as raw bytes, never as JSON lists of numbers.
import {
  expectBoolean,
  expectNumber,
  expectString,
  invoke,
  invokeBytes,
  isRecord,
  isStringList,
  run,
  unexpectedAnswer,
} from "./core";
import type { ShellBytes } from "./internals";
import type { BaseDirectory } from "./path";

export interface PathOptions {
  /** The directory a relative path is taken in; without it paths are absolute. */
  baseDir?: BaseDirectory;
}

export interface MkdirOptions extends PathOptions {
  recursive?: boolean;
  /** Permission bits (0 to 0o7777, before the umask). */
  mode?: number;
}

export interface RemoveOptions extends PathOptions {
  /** Also a directory that is not empty, with everything in it. */
  recursive?: boolean;
}

export interface WriteFileOptions extends PathOptions {
  append?: boolean;
  /** Create the file when it is missing (the default). */
  create?: boolean;
  /** Fail when the file exists. */
  createNew?: boolean;
  mode?: number;
}

export interface OpenOptions extends PathOptions {
  read?: boolean;
  write?: boolean;
  append?: boolean;
  truncate?: boolean;
  create?: boolean;
  createNew?: boolean;
  mode?: number;
}

/** What a path leads to; times in milliseconds since the epoch. */
export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  /** The entry itself is a symbolic link. */
  isSymlink: boolean;
  size: number;
  mtime: number | null;
  atime: number | null;
  birthtime: number | null;
  readonly: boolean;
  mode: number;
}

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export type SeekFrom = "start" | "current" | "end";

const cmdOf = (command: string) => `plugin:fs|${command}`;

function timeOrNull(value: unknown): number | null {
  return typeof value === "number" ? value : null;
}

function flagOf(cmd: string, answer: Record<string, unknown>, field: string): boolean {
  const value = answer[field];
  return typeof value === "boolean" ? value : unexpectedAnswer(cmd, answer, `the flag ${field}`);
}

function toFileInfo(cmd: string, answer: unknown): FileInfo {
  if (!isRecord(answer) || typeof answer.size !== "number" || typeof answer.mode !== "number") {
    return unexpectedAnswer(cmd, answer, "file information");
  }
  return {
    isFile: flagOf(cmd, answer, "isFile"),
    isDirectory: flagOf(cmd, answer, "isDirectory"),
    isSymlink: flagOf(cmd, answer, "isSymlink"),
    size: answer.size,
    mtime: timeOrNull(answer.mtime),
    atime: timeOrNull(answer.atime),
    birthtime: timeOrNull(answer.birthtime),
    readonly: flagOf(cmd, answer, "readonly"),
    mode: answer.mode,
  };
}

function toDirEntry(cmd: string, answer: unknown): DirEntry {
  if (!isRecord(answer) || typeof answer.name !== "string") return unexpectedAnswer(cmd, answer, "directory entries");
  return {
    name: answer.name,
    isDirectory: flagOf(cmd, answer, "isDirectory"),
    isFile: flagOf(cmd, answer, "isFile"),
    isSymlink: flagOf(cmd, answer, "isSymlink"),
  };
}

function expectBytes(cmd: string, answer: unknown): Uint8Array<ArrayBuffer> {
  return answer instanceof ArrayBuffer ? new Uint8Array(answer) : unexpectedAnswer(cmd, answer, "bytes");
}

/** Whether the path leads to something (a broken link does not). */
export async function exists(path: string, options: PathOptions = {}): Promise<boolean> {
  const cmd = cmdOf("exists");
  return expectBoolean(cmd, await invoke(cmd, { path, options }));
}

export async function stat(path: string, options: PathOptions = {}): Promise<FileInfo> {
  const cmd = cmdOf("stat");
  return toFileInfo(cmd, await invoke(cmd, { path, options }));
}

/** The entries of a directory, sorted by name. */
export async function readDir(path: string, options: PathOptions = {}): Promise<DirEntry[]> {
  const cmd = cmdOf("read_dir");
  const answer = await invoke(cmd, { path, options });
  if (!Array.isArray(answer)) return unexpectedAnswer(cmd, answer, "a list of directory entries");
  const entries: readonly unknown[] = answer;
  return entries.map((entry) => toDirEntry(cmd, entry));
}

export function mkdir(path: string, options: MkdirOptions = {}): Promise<void> {
  return run(cmdOf("mkdir"), { path, options });
}

/** Removes the entry itself (a link, never what it points to). */
export function remove(path: string, options: RemoveOptions = {}): Promise<void> {
  return run(cmdOf("remove"), { path, options });
}

export async function readFile(path: string, options: PathOptions = {}): Promise<Uint8Array<ArrayBuffer>> {
  const cmd = cmdOf("read_file");
  return expectBytes(cmd, await invokeBytes(cmd, { path, options }));
}

/** The file as text; invalid UTF-8 becomes U+FFFD. */
export async function readTextFile(path: string, options: PathOptions = {}): Promise<string> {
  const cmd = cmdOf("read_text_file");
  return expectString(cmd, await invoke(cmd, { path, options }));
}

/** Replaces the file's contents with `data` (or appends them). */
export async function writeFile(path: string, data: ShellBytes, options: WriteFileOptions = {}): Promise<void> {
  await invokeBytes(cmdOf("write_file"), { path, options }, data);
}

/** Writes `text` as UTF-8. */
export function writeTextFile(path: string, text: string, options: WriteFileOptions = {}): Promise<void> {
  return writeFile(path, new TextEncoder().encode(text), options);
}

/** Closes a handle of open or readTextFileLines; a closed one is no error. */
function closeResource(rid: number): Promise<void> {
  return run("plugin:resources|close", { rid });
}

/** An open file; close it when done (closing its window also does). */
export class FileHandle {
  constructor(readonly rid: number) {}

  /** Up to `length` bytes from the current position; none at the end. */
  async read(length: number): Promise<Uint8Array<ArrayBuffer>> {
    const cmd = cmdOf("read");
    return expectBytes(cmd, await invokeBytes(cmd, { rid: this.rid, len: length }));
  }

  /** Writes all of `data`; answers how many bytes that was. */
  async write(data: ShellBytes): Promise<number> {
    const cmd = cmdOf("write");
    return expectNumber(cmd, await invokeBytes(cmd, { rid: this.rid }, data));
  }

  /** Moves the position; answers the new one. */
  async seek(offset: number, whence: SeekFrom = "start"): Promise<number> {
    const cmd = cmdOf("seek");
    return expectNumber(cmd, await invoke(cmd, { rid: this.rid, offset, whence }));
  }

  close(): Promise<void> {
    return closeResource(this.rid);
  }
}

/** Opens a file (for reading unless told otherwise). */
export async function open(path: string, options: OpenOptions = {}): Promise<FileHandle> {
  const cmd = cmdOf("open");
  return new FileHandle(expectNumber(cmd, await invoke(cmd, { path, options })));
}

/**
 * The lines of a text file ("\n" or "\r\n" ends a line), read from the
 * shell a batch at a time. Leaving the loop early closes the file.
 */
export async function* readTextFileLines(path: string, options: PathOptions = {}): AsyncGenerator<string, void> {
  const opened = cmdOf("read_text_file_lines");
  const rid = expectNumber(opened, await invoke(opened, { path, options }));
  const cmd = cmdOf("read_text_file_lines_next");
  let done = false;
  try {
    while (!done) {
      const batch = await invoke(cmd, { rid });
      if (!isRecord(batch) || !isStringList(batch.lines) || typeof batch.done !== "boolean") {
        return unexpectedAnswer(cmd, batch, "{lines, done}");
      }
      done = batch.done;
      yield* batch.lines;
    }
  } finally {
    // The shell forgets the file by itself once every line is handed out.
    if (!done) {
      await closeResource(rid).catch((error: unknown) => {
        console.warn(`[fs] closing the lines of ${path} failed:`, error);
      });
    }
  }
}
