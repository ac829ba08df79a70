import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { RpcCall } from "../../server/rpcCatalogue";
import { createSlugCheck, SLUG_CHECK_DELAY_MS, type SlugCheckState } from "./slugCheck";

interface Pending {
  slug: string;
  resolve: (answer: { slug: string; available: boolean; suggestions?: string[] }) => void;
  reject: (error: Error) => void;
}

function harness() {
  const requests: Pending[] = [];
  const states: SlugCheckState[] = [];
  const rpc = ((_method: string, params: { slug: string }) =>
    new Promise((resolve, reject) => requests.push({ slug: params.slug, resolve, reject }))) as unknown as RpcCall;
  const check = createSlugCheck({ rpc, update: (state) => states.push(state) });
  const last = () => states.at(-1);
  return { check, requests, states, last };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the slug check", () => {
  it("checks only the text that stayed unchanged for the delay", async () => {
    const { check, requests, last } = harness();
    check.change("tea");
    expect(last()?.status).toBe("checking");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS - 1);
    check.change("team");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS - 1);
    expect(requests).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests.map((request) => request.slug)).toEqual(["team"]);
    requests[0]?.resolve({ slug: "team", available: false, suggestions: ["team-2", "team-hq"] });
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toEqual({ status: "taken", suggestions: ["team-2", "team-hq"] });
  });

  it("drops a late answer for an older text", async () => {
    const { check, requests, last } = harness();
    check.change("alpha");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS);
    check.change("alphabet");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS);
    requests[1]?.resolve({ slug: "alphabet", available: true });
    await vi.advanceTimersByTimeAsync(0);
    requests[0]?.resolve({ slug: "alpha", available: false, suggestions: ["alpha-1"] });
    requests[0]?.reject(new Error("late"));
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toEqual({ status: "available", suggestions: [] });
  });

  it("drops an old failure and an answer whose echo is another text", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { check, requests, last } = harness();
    check.change("first");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS);
    check.change("second");
    requests[0]?.reject(new Error("offline"));
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS);
    expect(last()?.status).toBe("checking");
    requests[1]?.resolve({ slug: "other", available: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(last()?.status).toBe("checking");
  });

  it("reports a failure as checkFailed without suggestions", async () => {
    const { check, requests, last } = harness();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    check.change("team");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS);
    requests[0]?.reject(new Error("RPC timeout: checkTenantSlug"));
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toEqual({ status: "checkFailed", suggestions: [] });
    expect(logged).toHaveBeenCalled();
    logged.mockRestore();
  });

  it("goes idle below three characters, cancelling the pending check", async () => {
    const { check, requests, last } = harness();
    check.change("team");
    check.change("te");
    expect(last()).toEqual({ status: "idle", suggestions: [] });
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS * 2);
    expect(requests).toEqual([]);
  });

  it("lands nothing after the dialog closed", async () => {
    const { check, requests, states } = harness();
    check.change("team");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS);
    const seen = states.length;
    check.dispose();
    requests[0]?.resolve({ slug: "team", available: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(states.length).toBe(seen);
  });

  it("works again after a dispose, as a remounted dialog needs", async () => {
    const { check, requests, last } = harness();
    check.dispose();
    check.change("team");
    await vi.advanceTimersByTimeAsync(SLUG_CHECK_DELAY_MS);
    requests[0]?.resolve({ slug: "team", available: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toEqual({ status: "available", suggestions: [] });
  });
});
