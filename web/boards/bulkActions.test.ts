import { afterEach, describe, expect, it, vi } from "vitest";

import { deleteArticles, moveArticles } from "./bulkActions";
import { createOwnActionEcho } from "./ownActionEcho";
import type { BoardRpc } from "./types";

/** A server that refuses the calls naming `refused`; it records every call. */
function server(refused: string | null) {
  const calls: [string, unknown][] = [];
  const rpc = vi.fn((method: string, params?: unknown) => {
    calls.push([method, params]);
    const id = (params as { article_id: string }).article_id;
    return id === refused ? Promise.reject(new Error("RPC Error 500: boom")) : Promise.resolve(undefined);
  });
  return { rpc: rpc as unknown as BoardRpc, calls };
}

const echo = createOwnActionEcho();
afterEach(() => echo.dispose());

describe("moving the selection", () => {
  it("moves every article in order of selection; uncategorised is an empty category", async () => {
    const { rpc, calls } = server(null);
    const outcome = await moveArticles(rpc, ["c", "a"], "");
    expect(outcome).toEqual({ done: ["c", "a"], left: [], error: null });
    expect(calls).toEqual([
      ["updateBoardArticle", { article_id: "c", category_id: "" }],
      ["updateBoardArticle", { article_id: "a", category_id: "" }],
    ]);
  });

  it("stops at the first failure and names what is left", async () => {
    const { rpc, calls } = server("b");
    const outcome = await moveArticles(rpc, ["a", "b", "c"], "cat-1");
    expect(outcome.done).toEqual(["a"]);
    expect(outcome.left).toEqual(["b", "c"]);
    expect(outcome.error).toBeInstanceOf(Error);
    expect(calls).toHaveLength(2);
  });
});

describe("deleting the selection", () => {
  it("puts each id into the echo set before its delete", async () => {
    const seen: boolean[] = [];
    const rpc = ((_method: string, params?: unknown) => {
      // The echo entry exists while the call runs.
      const id = (params as { article_id: string }).article_id;
      seen.push(echo.take(id));
      echo.add(id);
      return Promise.resolve(undefined);
    }) as unknown as BoardRpc;
    await deleteArticles(rpc, echo, ["a", "b"]);
    expect(seen).toEqual([true, true]);
  });

  it("reports the deleted ones after a failure part-way, and forgets the failed id's echo", async () => {
    const { rpc, calls } = server("b");
    const outcome = await deleteArticles(rpc, echo, ["a", "b", "c"]);
    expect(outcome.done).toEqual(["a"]);
    expect(outcome.left).toEqual(["b", "c"]);
    expect(calls.map(([, params]) => params)).toEqual([{ article_id: "a" }, { article_id: "b" }]);
    // The deleted one still waits for its push; the failed and untried ones do not.
    expect(echo.take("a")).toBe(true);
    expect(echo.take("b")).toBe(false);
    expect(echo.take("c")).toBe(false);
  });
});
