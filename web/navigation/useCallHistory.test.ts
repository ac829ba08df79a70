import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PERSONAL_TENANT_ID } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import {
  callHistoryFor,
  createCallHistoryLoaders,
  EMPTY_CALL_HISTORY,
  type CallHistoryLoaders,
  type CallHistoryState,
} from "./useCallHistory";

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
const logs = (...ids: string[]) => ({ call_logs: ids.map((id) => ({ id, ended_at: "2026-03-01T10:00:00Z" })) });
const meetings = (live: string[], recent: string[]) => ({
  live: live.map((id) => ({ id })),
  recent: recent.map((id) => ({ id })),
});

let server: ReturnType<typeof deferredServer>;
let space: string;
let state: CallHistoryState;
let loaders: CallHistoryLoaders;

beforeEach(() => {
  server = deferredServer();
  space = SPACE_A;
  state = EMPTY_CALL_HISTORY;
  loaders = createCallHistoryLoaders({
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

function shown() {
  const view = callHistoryFor(state, space);
  return {
    calls: view.callLogs.map((log) => log.id),
    loading: view.callLogsLoading,
    live: view.live.map((entry) => entry.id),
    recent: view.recent.map((entry) => entry.id),
  };
}

describe("loadCallLogs", () => {
  it("asks for 30 logs of the current space and shows them once they arrive", async () => {
    const load = loaders.loadCallLogs();
    expect(server.calls[0]).toMatchObject({ method: "getCallLogs", params: { limit: 30, tenant_id: SPACE_A } });
    expect(shown().loading).toBe(true);
    server.calls[0].answer(logs("c1", "c2"));
    await load;
    expect(shown()).toMatchObject({ calls: ["c1", "c2"], loading: false });
  });

  it("drops the answer for a space the user has left, and clears the loading flag", async () => {
    const load = loaders.loadCallLogs();
    space = SPACE_B;
    server.calls[0].answer(logs("from-a"));
    await load;
    expect(state.callLogs).toEqual([]);
    expect(shown()).toMatchObject({ calls: [], loading: false });
  });

  it.each([
    ["the earlier answer arrives first", [0, 1]],
    ["the earlier answer arrives last", [1, 0]],
  ])("shows only the later request's calls when %s", async (_, order) => {
    const loads = [loaders.loadCallLogs()];
    space = SPACE_B;
    loads.push(loaders.loadCallLogs());
    const answers = [logs("from-a"), logs("from-b")];
    server.calls[order[0]].answer(answers[order[0]]);
    await loads[order[0]];
    // Until the later request answers, it still loads and the earlier space's calls never show.
    if (order[0] === 0) expect(shown()).toMatchObject({ calls: [], loading: true });
    server.calls[order[1]].answer(answers[order[1]]);
    await loads[order[1]];
    expect(shown()).toMatchObject({ calls: ["from-b"], loading: false });
  });

  it("never shows another space's earlier list after a switch made away from the tab", async () => {
    const load = loaders.loadCallLogs();
    server.calls[0].answer(logs("from-a"));
    await load;
    space = SPACE_B;
    expect(shown().calls).toEqual([]);
  });

  it("logs a failure and shows an empty list", async () => {
    const first = loaders.loadCallLogs();
    server.calls[0].answer(logs("c1"));
    await first;
    const second = loaders.loadCallLogs();
    server.calls[1].refuse(new Error("RPC Error 500: down"));
    await second;
    expect(shown()).toMatchObject({ calls: [], loading: false });
    expect(console.error).toHaveBeenCalledWith("Failed to load call logs:", expect.any(Error));
  });

  it("reads records without users, names or times", async () => {
    const load = loaders.loadCallLogs();
    server.calls[0].answer({ call_logs: [{ id: "bare" }, null, "junk"] });
    await load;
    expect(state.callLogs).toMatchObject([{ id: "bare", caller: null, callee: null, ended_at: "" }]);
  });
});

describe("loadMeetings", () => {
  it.each([
    ["an empty text in the personal space", PERSONAL_TENANT_ID, ""],
    ["the workspace's id in a workspace", SPACE_A, SPACE_A],
  ])("asks with %s", (_, current, asked) => {
    space = current;
    void loaders.loadMeetings();
    expect(server.calls[0]).toMatchObject({ method: "listMeetings", params: { tenant_id: asked } });
  });

  it("shows live and recent meetings, each empty when missing", async () => {
    const first = loaders.loadMeetings();
    server.calls[0].answer(meetings(["live-1"], ["done-1"]));
    await first;
    expect(shown()).toMatchObject({ live: ["live-1"], recent: ["done-1"] });
    const second = loaders.loadMeetings();
    server.calls[1].answer({ live: [{ id: "live-2" }] });
    await second;
    expect(shown()).toMatchObject({ live: ["live-2"], recent: [] });
  });

  it("drops an answer for a space the user has left", async () => {
    const load = loaders.loadMeetings();
    space = SPACE_B;
    server.calls[0].answer(meetings(["from-a"], ["from-a"]));
    await load;
    expect(state.meetingsSpace).toBeNull();
    expect(shown()).toMatchObject({ live: [], recent: [] });
  });

  it("shows only the later of two requests, whichever answers first", async () => {
    const first = loaders.loadMeetings();
    const second = loaders.loadMeetings();
    server.calls[1].answer(meetings(["newer"], []));
    await second;
    server.calls[0].answer(meetings(["older"], []));
    await first;
    expect(shown().live).toEqual(["newer"]);
  });

  it("logs a failure and keeps the lists shown", async () => {
    const first = loaders.loadMeetings();
    server.calls[0].answer(meetings(["live-1"], ["done-1"]));
    await first;
    const second = loaders.loadMeetings();
    server.calls[1].refuse(new Error("RPC Error 500: down"));
    await second;
    expect(shown()).toMatchObject({ live: ["live-1"], recent: ["done-1"] });
    expect(console.error).toHaveBeenCalledWith("Failed to load meetings:", expect.any(Error));
  });
});
