// Application information. Loaded on first use only.
import { expectString, invoke } from "./core";

async function text(command: string): Promise<string> {
  const cmd = `plugin:app|${command}`;
  return expectString(cmd, await invoke(cmd));
}

/** The program's version ("1.0.60"). */
export function getVersion(): Promise<string> {
  return text("version");
}

/** The product name ("Halvoren"). */
export function getName(): Promise<string> {
  return text("name");
}

/** The application identifier (also the secret store's service name). */
export function getIdentifier(): Promise<string> {
  return text("identifier");
}

/** The version of the web engine the shell runs on. */
export function getShellVersion(): Promise<string> {
  return text("shell_version");
}
