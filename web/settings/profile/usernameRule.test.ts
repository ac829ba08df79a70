/** The username field: what typing leaves, when it may be saved, and the availability check once typing rests. */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { RpcCall } from "../../server/rpcCatalogue";
import {
  createUsernameCheck,
  normalizeUsername,
  usernameSaveBlock,
  USERNAME_CHECK_DELAY_MS,
  type UsernameStatus,
} from "./usernameRule";

describe("normalizeUsername", () => {
  it.each([
    ["John.Doe!", "john.doe"],
    ["abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"],
    ["a b-c_d", "abc_d"],
    ["Ünïcode_ok", "ncode_ok"],
    ["", ""],
  ])("%j leaves %j", (typed, left) => {
    expect(normalizeUsername(typed)).toBe(left);
  });
});

describe("usernameSaveBlock", () => {
  it.each<[string, UsernameStatus, ReturnType<typeof usernameSaveBlock>]>([
    ["", "idle", "end"],
    ["taken_one", "taken", "profile.usernameTaken"],
    ["ab", "tooShort", "profile.usernameTooShort"],
    ["ab", "idle", "profile.usernameTooShort"],
    ["free_one", "available", null],
    // A check that failed or has not run yet does not stop the save: the server still decides.
    ["free_one", "idle", null],
    ["free_one", "checking", null],
  ])("%j with status %s -> %j", (username, status, block) => {
    expect(usernameSaveBlock(username, status)).toBe(block);
  });
});

describe("the availability check", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function checkWith(answer: (username: string) => Promise<{ available: boolean }>) {
    const statuses: UsernameStatus[] = [];
    const asked: string[] = [];
    const rpc = ((_method: string, params: { username: string }) => {
      asked.push(params.username);
      return answer(params.username);
    }) as unknown as RpcCall;
    const check = createUsernameCheck({ rpc, update: (status) => statuses.push(status) });
    return { check, statuses, asked };
  }

  it("asks once, 400 ms after the last of two keystrokes 300 ms apart", async () => {
    const { check, statuses, asked } = checkWith(() => Promise.resolve({ available: true }));
    check.change("new", "me_now");
    await vi.advanceTimersByTimeAsync(300);
    check.change("new_", "me_now");
    await vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS - 1);
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked).toEqual(["new_"]);
    expect(statuses.slice(-2)).toEqual(["checking", "available"]);
  });

  it.each<[string, string, UsernameStatus]>([
    ["the current username", "me_now", "idle"],
    ["an empty field", "", "idle"],
    ["two characters", "ab", "tooShort"],
  ])("%s is judged at once and never sent", async (_name, username, status) => {
    const { check, statuses, asked } = checkWith(() => Promise.resolve({ available: true }));
    check.change(username, "me_now");
    await vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS * 2);
    expect(asked).toEqual([]);
    expect(statuses).toEqual([status]);
  });

  it("reads taken, and a failed check as idle", async () => {
    const { check, statuses } = checkWith((username) =>
      username === "broken" ? Promise.reject(new Error("RPC timeout")) : Promise.resolve({ available: false }),
    );
    vi.spyOn(console, "warn").mockImplementation(() => {});
    check.change("someone", "me_now");
    await vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS);
    expect(statuses.at(-1)).toBe("taken");
    check.change("broken", "me_now");
    await vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS);
    expect(statuses.at(-1)).toBe("idle");
  });

  it("drops the answer for a text that changed while it was on its way, and an earlier verdict on change", async () => {
    let answerFirst: (value: { available: boolean }) => void = () => {};
    const { check, statuses } = checkWith((username) =>
      username === "first" ? new Promise((resolve) => (answerFirst = resolve)) : Promise.resolve({ available: false }),
    );
    check.change("first", "me_now");
    await vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS);
    expect(statuses.at(-1)).toBe("checking");
    check.change("second", "me_now");
    // Until "second" is checked the rule shows, not the check still running for "first".
    expect(statuses.at(-1)).toBe("idle");
    answerFirst({ available: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses).not.toContain("available");
    await vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS);
    expect(statuses.at(-1)).toBe("taken");
  });

  it("lands nothing after cancel", async () => {
    const { check, statuses, asked } = checkWith(() => Promise.resolve({ available: true }));
    check.change("pending", "me_now");
    check.cancel();
    await vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS * 2);
    expect(asked).toEqual([]);
    expect(statuses).toEqual(["idle"]);
  });
});
