// Short-lived helper commands (gdbus, xdotool, xwininfo, sqlite3, import).
import { execFile } from "node:child_process";

export interface CommandResult {
  code: number;
  stdout: string;
  stderr: string;
}

// Runs a command to its end. Never rejects for a non-zero exit: callers
// decide what a code means (xdotool answers 1 for "no window found").
export function runCommand(
  command: string,
  args: readonly string[],
  env: NodeJS.ProcessEnv,
  timeoutMs = 15_000,
): Promise<CommandResult> {
  return new Promise((resolve, reject) => {
    execFile(command, args, { env, timeout: timeoutMs, maxBuffer: 16 * 1024 * 1024 }, (error, stdout, stderr) => {
      if (error && typeof error.code !== "number") {
        // Not an exit code: the command is missing or was killed by the timeout.
        const reason = error.killed ? `killed after ${timeoutMs} ms` : error.message;
        reject(new Error(`${command} ${args.join(" ")}: ${reason}\n${stderr}`));
        return;
      }
      resolve({ code: error ? Number(error.code) : 0, stdout, stderr });
    });
  });
}

// Like runCommand, but a non-zero exit is an error carrying the output.
export async function runChecked(
  command: string,
  args: readonly string[],
  env: NodeJS.ProcessEnv,
  timeoutMs?: number,
): Promise<string> {
  const result = await runCommand(command, args, env, timeoutMs);
  if (result.code !== 0) {
    throw new Error(`${command} ${args.join(" ")} exited with ${result.code}:\n${result.stderr}${result.stdout}`);
  }
  return result.stdout;
}
