// What the X server shows: windows by title, their map state and size
// hints, and screenshots.
import { runChecked, runCommand } from "./command.js";

export interface XWindow {
  id: number;
  mapState: "IsViewable" | "IsUnMapped" | "IsUnviewable";
  width: number;
  height: number;
}

// Top-level windows whose title matches `titleRegex` (an xdotool regular
// expression, e.g. "^Halvoren$"), mapped or not.
export async function findWindows(env: NodeJS.ProcessEnv, titleRegex: string): Promise<XWindow[]> {
  const result = await runCommand("xdotool", ["search", "--name", titleRegex], env);
  // xdotool answers 1 and prints nothing when no window matches.
  if (result.code !== 0 && result.stdout.trim() === "") return [];
  if (result.code !== 0) throw new Error(`xdotool search failed (${result.code}): ${result.stderr}`);
  const ids = result.stdout.split("\n").filter(Boolean).map(Number);
  // A window of a program that is ending may go between the search and its
  // query; it is no longer there, so it is left out.
  const found = await Promise.all(ids.map((id) => windowInfo(env, id).catch(() => null)));
  return found.filter((window): window is XWindow => window !== null);
}

export async function mappedWindows(env: NodeJS.ProcessEnv, titleRegex: string): Promise<XWindow[]> {
  return (await findWindows(env, titleRegex)).filter((w) => w.mapState === "IsViewable");
}

export async function windowInfo(env: NodeJS.ProcessEnv, id: number): Promise<XWindow> {
  const text = await runChecked("xwininfo", ["-id", String(id)], env);
  const number = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(text)?.[1] ?? NaN);
  const mapState = /Map State:\s+(\w+)/.exec(text)?.[1];
  if (mapState !== "IsViewable" && mapState !== "IsUnMapped" && mapState !== "IsUnviewable") {
    throw new Error(`xwininfo -id ${id}: no map state in:\n${text}`);
  }
  return { id, mapState, width: number("Width"), height: number("Height") };
}

// The minimum size the program asked the window manager for
// (WM_NORMAL_HINTS), or null when it set none.
export async function minimumSize(
  env: NodeJS.ProcessEnv,
  id: number,
): Promise<{ width: number; height: number } | null> {
  const text = await runChecked("xprop", ["-id", String(id), "WM_NORMAL_HINTS"], env);
  const match = /minimum size:\s+(\d+) by (\d+)/.exec(text);
  return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
}

// The whole screen as a PNG (ImageMagick's import).
export async function screenshot(env: NodeJS.ProcessEnv, file: string): Promise<void> {
  await runChecked("import", ["-window", "root", file], env, 30_000);
}
