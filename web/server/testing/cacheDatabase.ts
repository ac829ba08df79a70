// The shell's SQL store for tests: the real cache migrations, read from the
// native source that ships them, applied to an in-memory SQLite database
// behind the fake bridge. Test-only.
import { readFileSync } from "node:fs";
import Database from "better-sqlite3";
import type { FakeShell } from "../../shell/testing/fakeShell";

const MIGRATIONS_SOURCE = new URL("../../../src/cache_migrations.cpp", import.meta.url);

/** The SQL texts of the cache migrations, in the order the shell applies them. */
export function cacheMigrations(): string[] {
  const source = readFileSync(MIGRATIONS_SOURCE, "utf8");
  const texts = Array.from(source.matchAll(/R"sql\(([\s\S]*?)\)sql"/g), (match) => match[1] ?? "");
  if (texts.length !== 5)
    throw new Error(`expected 5 cache migrations in ${MIGRATIONS_SOURCE.pathname}, found ${texts.length}`);
  return texts;
}

function bindable(value: unknown): unknown {
  if (typeof value === "boolean") return value ? 1 : 0;
  if (typeof value === "object" && value !== null) return JSON.stringify(value);
  return value;
}

/**
 * Answers the "plugin:sql|*" commands of `shell` from one migrated database:
 * in memory, or the SQLite file at `file`.
 */
export function serveCacheDatabase(shell: FakeShell, file = ":memory:"): Database.Database {
  const db = new Database(file);
  for (const sql of cacheMigrations()) db.exec(sql);
  // The store binds "$1", "$2", ... by position; better-sqlite3 takes those
  // as parameters named "1", "2", ... .
  const prepare = (args: Record<string, unknown>) => db.prepare(String(args.query));
  const values = (args: { values?: unknown }): Record<string, unknown>[] => {
    const list: readonly unknown[] = Array.isArray(args.values) ? args.values : [];
    return list.length === 0 ? [] : [Object.fromEntries(list.map((value, i) => [String(i + 1), bindable(value)]))];
  };
  shell.handle("plugin:sql|load", (args) => args.db);
  shell.handle("plugin:sql|execute", (args) => {
    const info = prepare(args).run(...values(args));
    return [info.changes, Number(info.lastInsertRowid)];
  });
  // As the store runs a batch: one transaction, rolled back by any failure.
  const batch = db.transaction((statements: readonly { query?: unknown; values?: unknown }[]) =>
    statements.map((statement) => {
      const info = db.prepare(String(statement.query)).run(...values(statement));
      return [info.changes, Number(info.lastInsertRowid)];
    }),
  );
  shell.handle("plugin:sql|batch", (args) => batch(Array.isArray(args.statements) ? args.statements : []));
  shell.handle("plugin:sql|select", (args) => prepare(args).all(...values(args)));
  return db;
}
