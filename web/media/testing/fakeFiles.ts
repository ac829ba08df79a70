// A file system in memory behind the fake bridge, answering the path and
// file commands the way the shell does (absolute POSIX paths, listings
// sorted by name, errors as texts). Test-only: shipped code never imports it.
import { posix } from "node:path";

import type { FakeShell } from "../../shell/testing/fakeShell";

export const FAKE_CACHE_DIR = "/home/u/.cache/app";

/** Fails the command with a text, as the shell's commands do. */
function fail(message: string): never {
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- the bridge rejects with texts
  throw message;
}

function text(args: Record<string, unknown>, field: string): string {
  const value = args[field];
  if (typeof value !== "string") throw new Error(`the fake shell got no text in ${field}`);
  return value;
}

function recursive(args: Record<string, unknown>): boolean {
  const options = args.options;
  return typeof options === "object" && options !== null && (options as { recursive?: unknown }).recursive === true;
}

export class FakeFiles {
  readonly files = new Map<string, Uint8Array>();
  readonly folders = new Set<string>(["/"]);
  /** The next writes to these paths fail with this text (after writing part of the bytes). */
  readonly failingWrites = new Map<string, string>();
  /** No cache directory on this desktop. */
  noCacheDir = false;

  constructor(shell: FakeShell) {
    shell
      .handle("plugin:path|resolve_directory", (args) => {
        if (this.noCacheDir || args.directory !== "AppCache")
          fail(`unknown or unavailable directory: ${String(args.directory)}`);
        return FAKE_CACHE_DIR;
      })
      .handle("plugin:path|join", (args) => posix.join(...(args.paths as string[])))
      .handle("plugin:fs|exists", (args) => this.has(text(args, "path")))
      .handle("plugin:fs|read_dir", (args) => this.list(text(args, "path")))
      .handle("plugin:fs|mkdir", (args) => this.mkdir(text(args, "path"), recursive(args)))
      .handle("plugin:fs|read_file", (args) => {
        const bytes = this.files.get(text(args, "path"));
        if (bytes === undefined) fail(`failed to open file at path: ${text(args, "path")}`);
        return bytes.slice().buffer;
      })
      .handle("plugin:fs|write_file", (args, bytes) => this.write(text(args, "path"), bytes ?? new Uint8Array()))
      .handle("plugin:fs|remove", (args) => {
        const path = text(args, "path");
        if (!this.files.delete(path)) fail(`cannot remove ${path}: No such file or directory`);
        return null;
      });
  }

  /** Puts a file there, with its folders. */
  put(path: string, bytes: Uint8Array | string): void {
    this.mkdir(posix.dirname(path), true);
    this.files.set(path, typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes);
  }

  text(path: string): string | undefined {
    const bytes = this.files.get(path);
    return bytes === undefined ? undefined : new TextDecoder().decode(bytes);
  }

  private has(path: string): boolean {
    return this.files.has(path) || this.folders.has(path);
  }

  private list(folder: string): { name: string; isFile: boolean; isDirectory: boolean; isSymlink: boolean }[] {
    if (!this.folders.has(folder)) fail(`cannot read the directory ${folder}: No such file or directory`);
    const inside = (path: string) => posix.dirname(path) === folder && path !== folder;
    return [
      ...[...this.files.keys()].filter(inside).map((path) => ({ path, isFile: true })),
      ...[...this.folders].filter(inside).map((path) => ({ path, isFile: false })),
    ]
      .map(({ path, isFile }) => ({ name: posix.basename(path), isFile, isDirectory: !isFile, isSymlink: false }))
      .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  }

  private mkdir(path: string, withParents: boolean): null {
    if (this.folders.has(path)) {
      if (withParents) return null;
      fail(`cannot create ${path}: File exists`);
    }
    const parent = posix.dirname(path);
    if (!this.folders.has(parent)) {
      if (!withParents) fail(`cannot create ${path}: No such file or directory`);
      this.mkdir(parent, true);
    }
    this.folders.add(path);
    return null;
  }

  private write(path: string, bytes: Uint8Array): null {
    if (!this.folders.has(posix.dirname(path))) fail(`failed to open file at path: ${path}`);
    const failure = this.failingWrites.get(path);
    if (failure !== undefined) {
      this.failingWrites.delete(path);
      this.files.set(path, bytes.slice(0, Math.floor(bytes.length / 2)));
      fail(failure);
    }
    this.files.set(path, bytes.slice());
    return null;
  }
}
