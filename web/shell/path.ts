// Directories of the application and of the user, and path texts worked out
// by the shell (POSIX rules, like Node's path module).
import { expectBoolean, expectString, invoke } from "./core";

/** The directory names the shell knows. */
export type BaseDirectory =
  | "AppCache"
  | "AppConfig"
  | "AppData"
  | "AppLocalData"
  | "AppLog"
  | "Cache"
  | "Config"
  | "Data"
  | "LocalData"
  | "Home"
  | "Temp"
  | "Runtime"
  | "Desktop"
  | "Document"
  | "Download"
  | "Audio"
  | "Picture"
  | "Public"
  | "Template"
  | "Video";

async function text(command: string, args: Record<string, unknown>): Promise<string> {
  const cmd = `plugin:path|${command}`;
  return expectString(cmd, await invoke(cmd, args));
}

/**
 * The full path of a directory, or of `path` inside it (a relative path).
 * Rejects when the directory does not exist on this desktop.
 */
export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
  return text("resolve_directory", { directory, path });
}

/** The program's own cache directory (files kept to open, drag or convert). */
export function appCacheDir(): Promise<string> {
  return resolveDirectory("AppCache");
}

export function appConfigDir(): Promise<string> {
  return resolveDirectory("AppConfig");
}

export function appDataDir(): Promise<string> {
  return resolveDirectory("AppData");
}

export function downloadDir(): Promise<string> {
  return resolveDirectory("Download");
}

export function tempDir(): Promise<string> {
  return resolveDirectory("Temp");
}

export function join(...paths: string[]): Promise<string> {
  return text("join", { paths });
}

/** Resolves right to left until an absolute path is formed. */
export function resolve(...paths: string[]): Promise<string> {
  return text("resolve", { paths });
}

export function normalize(path: string): Promise<string> {
  return text("normalize", { path });
}

export function dirname(path: string): Promise<string> {
  return text("dirname", { path });
}

/** The last part of the path, without `ext` when it ends with it. */
export function basename(path: string, ext?: string): Promise<string> {
  return text("basename", { path, ext });
}

export function extname(path: string): Promise<string> {
  return text("extname", { path });
}

export async function isAbsolute(path: string): Promise<boolean> {
  const cmd = "plugin:path|is_absolute";
  return expectBoolean(cmd, await invoke(cmd, { path }));
}
