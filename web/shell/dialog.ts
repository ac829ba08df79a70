// The desktop's file choosers and message dialogs, over the calling window.
import { expectBoolean, invoke, isStringList, run, unexpectedAnswer } from "./core";

export interface DialogFilter {
  name: string;
  /** Plain file name endings ("png"), or "*". */
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  /** Where the chooser starts: a folder, or a file name (in a folder) to propose. */
  defaultPath?: string;
}

export interface OpenDialogOptions extends SaveDialogOptions {
  multiple?: boolean;
  /** Choose folders instead of files. */
  directory?: boolean;
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
}

export interface AskDialogOptions extends MessageDialogOptions {
  cancelLabel?: string;
}

function chosen(cmd: string, answer: unknown): string | string[] | null {
  if (answer === null || typeof answer === "string" || isStringList(answer)) return answer;
  return unexpectedAnswer(cmd, answer, "null, a path or a list of paths");
}

/** The chosen paths (a list with `multiple`), or null when cancelled. */
export function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenDialogOptions & { multiple?: false }): Promise<string | null>;
export function open(options?: OpenDialogOptions): Promise<string | string[] | null>;
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  const cmd = "plugin:dialog|open";
  return chosen(cmd, await invoke(cmd, { ...options }));
}

/** The path to save to, or null when cancelled. */
export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  const cmd = "plugin:dialog|save";
  const answer = chosen(cmd, await invoke(cmd, { ...options }));
  return Array.isArray(answer) ? unexpectedAnswer(cmd, answer, "null or one path") : answer;
}

/** Shows a message with one button; resolves when it is closed. */
export function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  return run("plugin:dialog|message", { ...options, message: text });
}

/** A yes/no question ("Yes" and "No" unless labelled otherwise). */
export async function ask(text: string, options: AskDialogOptions = {}): Promise<boolean> {
  const cmd = "plugin:dialog|ask";
  return expectBoolean(cmd, await invoke(cmd, { ...options, message: text }));
}

/** An OK/Cancel question. */
export async function confirm(text: string, options: AskDialogOptions = {}): Promise<boolean> {
  const cmd = "plugin:dialog|confirm";
  return expectBoolean(cmd, await invoke(cmd, { ...options, message: text }));
}
