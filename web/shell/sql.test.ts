import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { SqlDatabase } from "./sql";
import { FakeShell, installFakeShell } from "./testing/fakeShell";

describe("SqlDatabase", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    shell.handle("plugin:sql|load", (args) => args.db);
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("keeps the identifier the store answered and sends it with every statement", async () => {
    shell.handle("plugin:sql|load", () => "sqlite:halvoren.db#1");
    shell.handle("plugin:sql|select", () => [{ id: "c1", unread_count: 2, name: null, blob: [1, 2] }]);
    const db = await SqlDatabase.load("sqlite:halvoren.db");
    expect(db.path).toBe("sqlite:halvoren.db#1");
    const rows = await db.select("SELECT * FROM cached_channels WHERE id = $1", ["c1"]);
    expect(rows).toEqual([{ id: "c1", unread_count: 2, name: null, blob: [1, 2] }]);
    expect(shell.callsOf("plugin:sql|select")[0]?.args).toEqual({
      db: "sqlite:halvoren.db#1",
      query: "SELECT * FROM cached_channels WHERE id = $1",
      values: ["c1"],
    });
  });

  it("turns the store's [rows affected, last insert id] into an object", async () => {
    shell.handle("plugin:sql|execute", () => [3, 41]);
    const db = await SqlDatabase.load("sqlite:halvoren.db");
    await expect(db.execute("DELETE FROM cached_messages")).resolves.toEqual({ rowsAffected: 3, lastInsertId: 41 });
    expect(shell.callsOf("plugin:sql|execute")[0]?.args.values).toEqual([]);
  });

  it.each([
    ["an object", { rowsAffected: 1, lastInsertId: 2 }],
    ["a pair of texts", ["1", "2"]],
    ["a single number", [1]],
    ["null", null],
  ])("refuses an execute answer that is %s", async (_name, answer) => {
    shell.handle("plugin:sql|execute", () => answer);
    const db = await SqlDatabase.load("sqlite:halvoren.db");
    await expect(db.execute("DELETE FROM cached_messages")).rejects.toMatch(/^plugin:sql\|execute answered /);
  });

  it("sends a batch as one command and reads one pair per statement", async () => {
    shell.handle("plugin:sql|batch", () => [
      [2, 0],
      [1, 7],
    ]);
    const db = await SqlDatabase.load("sqlite:halvoren.db");
    const answer = await db.batch([
      { query: "DELETE FROM cached_tenants" },
      { query: "INSERT INTO t VALUES ($1)", values: [1] },
    ]);
    expect(answer).toEqual([
      { rowsAffected: 2, lastInsertId: 0 },
      { rowsAffected: 1, lastInsertId: 7 },
    ]);
    expect(shell.callsOf("plugin:sql|batch")[0]?.args).toEqual({
      db: "sqlite:halvoren.db",
      statements: [
        { query: "DELETE FROM cached_tenants", values: [] },
        { query: "INSERT INTO t VALUES ($1)", values: [1] },
      ],
    });
    shell.handle("plugin:sql|batch", () => [[1, 2], "x"]);
    await expect(db.batch([{ query: "DELETE FROM t" }])).rejects.toMatch(/^plugin:sql\|batch answered /);
  });
});
