// Reads a database the program wrote, with Debian's sqlite3 shell, after
// the program has ended.
import { runChecked } from "./command.js";

export type Row = Record<string, string | number | null>;

export async function querySqlite(file: string, sql: string): Promise<Row[]> {
  const out = await runChecked("sqlite3", ["-bail", "-json", file, sql], process.env);
  // The shell prints nothing at all for an empty result.
  return out.trim() === "" ? [] : (JSON.parse(out) as Row[]);
}
