import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { RpcCall } from "../server/rpcCatalogue";
import {
  createMessageSearch,
  NO_MESSAGE_SEARCH,
  type MessageSearch,
  type MessageSearchState,
} from "./useMessageSearch";

interface PendingCall {
  method: string;
  params: unknown;
  answer(result: unknown): void;
  refuse(error: Error): void;
}

/** A server whose every answer the test gives, in the order it chooses. */
function deferredServer() {
  const calls: PendingCall[] = [];
  const rpc = ((method: string, params: unknown) =>
    new Promise((resolve, reject) => {
      calls.push({ method, params, answer: resolve, refuse: reject });
    })) as RpcCall;
  return { rpc, calls };
}

const SPACE_A = "space-a";
const SPACE_B = "space-b";
const found = (...ids: string[]) => ({ messages: ids.map((id) => ({ id, channel_id: "c-1", content: id })) });

let server: ReturnType<typeof deferredServer>;
let space: string;
let state: MessageSearchState;
let search: MessageSearch;

beforeEach(() => {
  server = deferredServer();
  space = SPACE_A;
  state = NO_MESSAGE_SEARCH;
  search = createMessageSearch({
    rpc: server.rpc,
    currentSpace: () => space,
    update: (change) => {
      state = { ...state, ...change };
    },
  });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

const shown = () => ({
  ids: state.results.map((message) => message.id),
  space: state.resultsSpace,
  searching: state.searching,
});

describe("the message search", () => {
  it("asks for 20 messages of the space and shows them, searching meanwhile", async () => {
    const running = search.search("plan", SPACE_A);
    expect(server.calls.map(({ method, params }) => [method, params])).toEqual([
      ["searchMessages", { q: "plan", limit: 20, tenant_id: SPACE_A }],
    ]);
    expect(shown().searching).toBe(true);
    server.calls[0].answer(found("m1", "m2"));
    await running;
    expect(shown()).toEqual({ ids: ["m1", "m2"], space: SPACE_A, searching: false });
  });

  it("reads an answer without messages as none found", async () => {
    const running = search.search("plan", SPACE_A);
    server.calls[0].answer({});
    await running;
    expect(shown()).toEqual({ ids: [], space: SPACE_A, searching: false });
  });

  it("keeps the results shown when a later search fails, and logs it", async () => {
    const first = search.search("plan", SPACE_A);
    server.calls[0].answer(found("m1"));
    await first;
    const refusal = new Error("RPC Error 500: boom");
    const second = search.search("plans", SPACE_A);
    server.calls[1].refuse(refusal);
    await second;
    expect(shown()).toEqual({ ids: ["m1"], space: SPACE_A, searching: false });
    expect(console.error).toHaveBeenCalledWith("Failed to search messages:", refusal);
  });

  it("shows only the later of two searches, whichever answers first, searching until it has", async () => {
    const first = search.search("pla", SPACE_A);
    const second = search.search("plan", SPACE_A);
    server.calls[1].answer(found("later"));
    await second;
    server.calls[0].answer(found("earlier"));
    await first;
    expect(shown()).toEqual({ ids: ["later"], space: SPACE_A, searching: false });

    const third = search.search("plant", SPACE_A);
    const fourth = search.search("plants", SPACE_A);
    server.calls[2].answer(found("third"));
    await third;
    // The earlier answer neither shows nor ends the later search's wait.
    expect(shown()).toMatchObject({ ids: ["later"], searching: true });
    server.calls[3].answer(found("fourth"));
    await fourth;
    expect(shown()).toMatchObject({ ids: ["fourth"], searching: false });
  });

  it("drops an answer that arrives after the user moved to another space", async () => {
    const stale = search.search("plan", SPACE_A);
    space = SPACE_B;
    search.clear();
    expect(shown()).toEqual({ ids: [], space: null, searching: false });
    server.calls[0].answer(found("from-a"));
    await stale;
    expect(shown()).toEqual({ ids: [], space: null, searching: false });
  });

  it("drops an answer for a space left meanwhile even when nothing cleared the search", async () => {
    const stale = search.search("plan", SPACE_A);
    space = SPACE_B;
    server.calls[0].answer(found("from-a"));
    await stale;
    expect(shown()).toMatchObject({ ids: [], space: null });
  });
});
