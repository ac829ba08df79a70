import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../server/testing/memoryStorage";
import { RpcError } from "../server/rpcCatalogue";
import { DELETED_SINCE_KEY_PREFIX, syncDeletedMessages } from "./deletionSync";
import type { ListRpc } from "./listServer";
import { CHANNEL } from "./testing/messages";

afterEach(() => vi.restoreAllMocks());

const KEY = DELETED_SINCE_KEY_PREFIX + CHANNEL;
const refused = () => new RpcError({ code: 400, message: "unknown since cursor" });

/** Each request takes the next answer: a page, or an error to throw. */
function tombstoneServer(answers: (object | Error)[]) {
  const sinces: (string | undefined)[] = [];
  const rpc = vi.fn((_method: string, params: { since?: string }) => {
    sinces.push(params.since);
    const answer = answers.shift() ?? { message_ids: [], has_more: false };
    return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
  });
  return { rpc: rpc as unknown as ListRpc, sinces };
}

async function run(answers: (object | Error)[], stored?: string) {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const storage = new MemoryStorage();
  if (stored !== undefined) storage.setItem(KEY, stored);
  const server = tombstoneServer(answers);
  const deleted: string[][] = [];
  await syncDeletedMessages({ rpc: server.rpc, storage }, CHANNEL, (ids) => {
    deleted.push(ids);
    return Promise.resolve();
  });
  return { sinces: server.sinces, cursor: storage.getItem(KEY), deleted };
}

const page = (n: number, hasMore: boolean) => ({ message_ids: [`m${n}`], next_since: `s${n}`, has_more: hasMore });

describe("syncDeletedMessages", () => {
  it("follows has_more with each next cursor and stores the last", async () => {
    const result = await run([page(1, true), page(2, false)], "s0");
    expect(result).toEqual({ sinces: ["s0", "s1"], cursor: "s2", deleted: [["m1"], ["m2"]] });
  });

  it("asks at most ten times and keeps the tenth cursor", async () => {
    const result = await run(Array.from({ length: 12 }, (_, n) => page(n + 1, true)));
    expect(result.sinces).toHaveLength(10);
    expect(result.sinces[0]).toBeUndefined();
    expect(result.cursor).toBe("s10");
  });

  it("keeps the cursor it had when a page carries none", async () => {
    const result = await run([{ message_ids: ["m1"], has_more: false }], "s7");
    expect(result.cursor).toBe("s7");
  });

  it.each<[string, (object | Error)[], string | undefined, (string | undefined)[], string | null, string[][]]>([
    [
      "a refused cursor is dropped and the read starts over once",
      [refused(), page(1, false)],
      "bad",
      ["bad", undefined],
      "s1",
      [["m1"]],
    ],
    ["a refusal without a cursor is not repeated", [refused()], undefined, [undefined], null, []],
    [
      "a second refusal after the restart ends the sync",
      [refused(), page(1, true), refused()],
      "bad",
      ["bad", undefined, "s1"],
      "s1",
      [["m1"]],
    ],
    ["a lost link keeps the cursor for the next time", [new Error("timeout")], "s3", ["s3"], "s3", []],
  ])("%s", async (_, answers, stored, sinces, cursor, deleted) => {
    expect(await run(answers, stored)).toEqual({ sinces, cursor, deleted });
  });

  it("hands over each page's ids before asking for the next", async () => {
    const order: string[] = [];
    const answers = [page(1, true), page(2, false)];
    const rpc = (() => {
      order.push("request");
      return Promise.resolve(answers.shift());
    }) as unknown as ListRpc;
    await syncDeletedMessages({ rpc, storage: new MemoryStorage() }, CHANNEL, async (ids) => {
      await Promise.resolve();
      order.push(...ids);
    });
    expect(order).toEqual(["request", "m1", "request", "m2"]);
  });
});
