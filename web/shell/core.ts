// The page's way into the shell: every module of web/shell/ sends its
// commands through here. Failures are the shell's error text (a string), the
// same as the bridge itself rejects with, so callers see one kind of error
// whether the shell refused a command or the page is not inside the shell.
import { shellInternals, type ShellBytes, type ShellInternals } from "./internals";

/** A value that survives the trip through the bridge's JSON. */
export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/** Arguments of a command: a JSON object (undefined fields are left out). */
export type CommandArgs = Readonly<Record<string, unknown>>;

/** True when the page runs inside the desktop shell (the bridge exists). */
export function isInsideShell(): boolean {
  return shellInternals() !== undefined;
}

/** Ends the current call with an error text, as the bridge does. */
export function shellFailure(text: string): never {
  // The bridge contract rejects with plain texts; the page modules keep it.
  // eslint-disable-next-line @typescript-eslint/only-throw-error
  throw text;
}

function bridgeFor(cmd: string): ShellInternals {
  const bridge = shellInternals();
  if (bridge === undefined) return shellFailure(`${cmd}: the page is not running inside the desktop shell`);
  return bridge;
}

/** Runs a command; resolves with its JSON answer. */
export async function invoke(cmd: string, args?: CommandArgs): Promise<unknown> {
  return bridgeFor(cmd).invoke(cmd, args);
}

/**
 * Runs a command that takes or answers raw bytes: an ArrayBuffer when the
 * command answered bytes, else its JSON answer.
 */
export async function invokeBytes(cmd: string, args?: CommandArgs, bytes?: ShellBytes): Promise<unknown> {
  return bridgeFor(cmd).invokeBytes(cmd, args, bytes);
}

/** Runs a command that answers live data: its body as it arrives. */
export async function invokeStream(cmd: string, args?: CommandArgs): Promise<ReadableStream<Uint8Array>> {
  const bridge = bridgeFor(cmd);
  if (bridge.invokeStream === undefined) return shellFailure(`${cmd}: this shell answers no streams`);
  return bridge.invokeStream(cmd, args);
}

/** The label of the window this page runs in. */
export function currentWindowLabel(): string {
  return bridgeFor("currentWindow").metadata.currentWindow.label;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Rejects an answer of the wrong shape, naming the command. */
export function unexpectedAnswer(cmd: string, answer: unknown, expected: string): never {
  return shellFailure(`${cmd} answered ${JSON.stringify(answer) ?? String(answer)}; expected ${expected}`);
}

export function expectString(cmd: string, answer: unknown): string {
  return typeof answer === "string" ? answer : unexpectedAnswer(cmd, answer, "a text");
}

export function expectBoolean(cmd: string, answer: unknown): boolean {
  return typeof answer === "boolean" ? answer : unexpectedAnswer(cmd, answer, "true or false");
}

export function expectNumber(cmd: string, answer: unknown): number {
  return typeof answer === "number" ? answer : unexpectedAnswer(cmd, answer, "a number");
}

export function isStringList(value: unknown): value is string[] {
  if (!Array.isArray(value)) return false;
  const items: readonly unknown[] = value;
  return items.every((item) => typeof item === "string");
}

export function expectStringList(cmd: string, answer: unknown): string[] {
  return isStringList(answer) ? answer : unexpectedAnswer(cmd, answer, "a list of texts");
}

/** For commands that answer nothing worth keeping. */
export async function run(cmd: string, args?: CommandArgs): Promise<void> {
  await invoke(cmd, args);
}
