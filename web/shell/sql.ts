// The SQL store: databases that the shell opens, migrates and queries on
// its own threads. Values are bound by position ("$1", "$2", ...).
import { expectBoolean, expectString, invoke, isRecord, unexpectedAnswer } from "./core";

/** A value read from a row: BLOBs arrive as lists of byte values. */
export type SqlValue = string | number | null | number[];

export type SqlRow = Record<string, SqlValue>;

/**
 * A value to bind: null, booleans (as 0 and 1), numbers and texts bind as
 * themselves; lists and objects bind as their JSON text.
 */
export type SqlBindValue = string | number | boolean | null | object;

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** One statement of a batch. */
export interface SqlStatement {
  query: string;
  values?: readonly SqlBindValue[];
}

function isSqlValue(value: unknown): value is SqlValue {
  if (value === null || typeof value === "string" || typeof value === "number") return true;
  if (!Array.isArray(value)) return false;
  const bytes: readonly unknown[] = value;
  return bytes.every((byte) => typeof byte === "number");
}

function isSqlRow(value: unknown): value is SqlRow {
  return isRecord(value) && Object.values(value).every(isSqlValue);
}

/** The store's pair [rows affected, last insert id]; null for anything else. */
function queryResult(answer: unknown): QueryResult | null {
  if (!Array.isArray(answer) || answer.length !== 2) return null;
  const pair: readonly unknown[] = answer;
  const [rowsAffected, lastInsertId] = pair;
  return typeof rowsAffected === "number" && typeof lastInsertId === "number" ? { rowsAffected, lastInsertId } : null;
}

export class SqlDatabase {
  private constructor(readonly path: string) {}

  /**
   * Opens the database at `url` ("sqlite:halvoren.db"); the first load in a
   * run also applies its migrations, and fails with the migration's error.
   */
  static async load(url: string): Promise<SqlDatabase> {
    const cmd = "plugin:sql|load";
    return new SqlDatabase(expectString(cmd, await invoke(cmd, { db: url })));
  }

  /** A handle on a database that is already loaded. */
  static get(path: string): SqlDatabase {
    return new SqlDatabase(path);
  }

  async execute(query: string, values: readonly SqlBindValue[] = []): Promise<QueryResult> {
    const cmd = "plugin:sql|execute";
    const answer = await invoke(cmd, { db: this.path, query, values });
    return queryResult(answer) ?? unexpectedAnswer(cmd, answer, "[rows affected, last insert id]");
  }

  /**
   * Runs the statements in one transaction, as one job of the store: all
   * take effect or none, and no other statement runs between them. Each must
   * change the database (no reads, no BEGIN or COMMIT of its own).
   */
  async batch(statements: readonly SqlStatement[]): Promise<QueryResult[]> {
    const cmd = "plugin:sql|batch";
    const answer = await invoke(cmd, {
      db: this.path,
      statements: statements.map(({ query, values }) => ({ query, values: values ?? [] })),
    });
    if (!Array.isArray(answer)) return unexpectedAnswer(cmd, answer, "a list of [rows affected, last insert id]");
    const pairs: readonly unknown[] = answer;
    const results = pairs.map((pair) => queryResult(pair));
    if (results.some((result) => result === null))
      return unexpectedAnswer(cmd, answer, "a list of [rows affected, last insert id]");
    return results.filter((result) => result !== null);
  }

  async select<Row extends SqlRow = SqlRow>(query: string, values: readonly SqlBindValue[] = []): Promise<Row[]> {
    const cmd = "plugin:sql|select";
    const answer = await invoke(cmd, { db: this.path, query, values });
    if (!Array.isArray(answer)) return unexpectedAnswer(cmd, answer, "a list of rows");
    const rows: readonly unknown[] = answer;
    if (!rows.every(isSqlRow)) return unexpectedAnswer(cmd, answer, "rows of column values");
    // The query decides the columns; the caller names them.
    return rows as Row[];
  }

  /**
   * Closes the database `db` (this one by default), waiting for the
   * statements already given; answers whether it was open.
   */
  async close(db: string = this.path): Promise<boolean> {
    const cmd = "plugin:sql|close";
    return expectBoolean(cmd, await invoke(cmd, { db }));
  }
}
