import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { deferredServer, type DeferredServer } from "./testing/deferredServer";
import {
  createUsernameLookup,
  IDLE_LOOKUP,
  LOOKUP_DELAY_MS,
  type LookupState,
  type UsernameLookup,
} from "./useUsernameLookup";

let server: DeferredServer;
let state: LookupState;
let lookup: UsernameLookup;

const users = (...names: string[]) => ({
  users: names.map((name) => ({ id: `id-${name}`, nickname: name, username: name })),
});
const shown = () => ({ names: state.results.map((user) => user.nickname), running: state.running });

/** Lets the answers given so far land. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  server = deferredServer();
  state = IDLE_LOOKUP;
  lookup = createUsernameLookup({
    rpc: server.rpc,
    update: (change) => {
      state = change(state);
    },
  });
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  lookup.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the username lookup", () => {
  it("asks once, 400 ms after the last key, for the trimmed text", async () => {
    for (const text of ["a", "al", "ali", " alice "]) {
      lookup.change(text);
      await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS - 100);
    }
    expect(server.calls).toEqual([]);
    expect(shown().running).toBe(true);
    await vi.advanceTimersByTimeAsync(100);
    expect(server.calls.map((call) => call.params)).toEqual([{ username: "alice" }]);
    server.calls[0].answer(users("alice"));
    await settle();
    expect(shown()).toEqual({ names: ["alice"], running: false });
  });

  it("empties the results at once when the field is cleared, and drops the answer on its way", async () => {
    lookup.change("bob");
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    server.calls[0].answer(users("bob"));
    await settle();
    lookup.change("bobby");
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    lookup.change("  ");
    expect(shown()).toEqual({ names: [], running: false });
    server.calls[1].answer(users("bobby"));
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    expect(shown()).toEqual({ names: [], running: false });
    expect(server.calls).toHaveLength(2);
  });

  it("shows only the answer for the latest text, whichever answer arrives first", async () => {
    lookup.change("carl");
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    lookup.change("carla");
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    server.calls[1].answer(users("carla"));
    await settle();
    server.calls[0].answer(users("carl"));
    await settle();
    expect(shown()).toEqual({ names: ["carla"], running: false });
  });

  it("shows no result when the lookup fails, or the answer has no list", async () => {
    lookup.change("dora");
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    server.calls[0].refuse(new Error("RPC Error 500: down"));
    await settle();
    expect(shown()).toEqual({ names: [], running: false });
    expect(console.error).toHaveBeenCalledWith("[Sidebar] findUserByUsername failed:", expect.any(Error));
    lookup.change("doran");
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    server.calls[1].answer({});
    await settle();
    expect(shown()).toEqual({ names: [], running: false });
  });

  it("lands nothing once the dialog has closed", async () => {
    lookup.change("erin");
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    lookup.change("erins");
    lookup.dispose();
    await vi.advanceTimersByTimeAsync(LOOKUP_DELAY_MS);
    server.calls[0].answer(users("erin"));
    await settle();
    expect(server.calls).toHaveLength(1);
    expect(state.results).toEqual([]);
  });
});
