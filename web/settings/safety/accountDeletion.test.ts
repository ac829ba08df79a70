// The account deletion's rules: the delete button per language and proof,
// what is sent, and a teardown that leaves nothing of the account behind
// even when a step fails.
import { afterEach, describe, expect, it, vi } from "vitest";

import { deletionParams, tearDownDeletedAccount, withdrawEnabled, type SessionTeardown } from "./accountDeletion";

afterEach(() => vi.restoreAllMocks());

describe("the delete button", () => {
  it.each([
    ["a password account, anything typed", true, "x", "DELETE", true],
    ["a password account, nothing typed", true, "", "DELETE", false],
    ["the English keyword", false, "DELETE", "DELETE", true],
    ["the keyword in lower case", false, "delete", "DELETE", false],
    ["the keyword with a blank", false, "DELETE ", "DELETE", false],
    ["the English keyword for a Korean user", false, "DELETE", "탈퇴", false],
    ["the Korean keyword for a Korean user", false, "탈퇴", "탈퇴", true],
    ["nothing typed", false, "", "DELETE", false],
  ])("%s", (_name, hasPassword, typed, keyword, enabled) => {
    expect(withdrawEnabled(hasPassword, typed, keyword)).toBe(enabled);
  });
});

describe("what deleteAccount is sent", () => {
  it.each([
    ["the password only", { hasPassword: true, typed: "s3cret", reason: null, reasonText: "" }, { password: "s3cret" }],
    [
      "no keyword nor password for a keyword account",
      { hasPassword: false, typed: "DELETE", reason: null, reasonText: "" },
      {},
    ],
    [
      "the reason and the trimmed text",
      { hasPassword: false, typed: "DELETE", reason: "other", reasonText: "  moving on  " },
      { reason: "other", reason_text: "moving on" },
    ],
    [
      "the text kept from other beside a later reason",
      { hasPassword: true, typed: "pw", reason: "app_problem", reasonText: "crashes" },
      { password: "pw", reason: "app_problem", reason_text: "crashes" },
    ],
    [
      "no blank text",
      { hasPassword: false, typed: "DELETE", reason: "just_looking", reasonText: "   " },
      { reason: "just_looking" },
    ],
  ] as const)("%s", (_name, form, params) => {
    expect(deletionParams(form)).toEqual(params);
  });
});

describe("tearing down the deleted account's session", () => {
  function session(failing: (keyof SessionTeardown)[] = []) {
    const steps: string[] = [];
    const step = (name: keyof SessionTeardown) => () => {
      steps.push(name);
      return failing.includes(name) ? Promise.reject(new Error(`${name} failed`)) : Promise.resolve();
    };
    const teardown: SessionTeardown = {
      disconnect: () => void steps.push("disconnect"),
      clearTokens: step("clearTokens"),
      forgetIceServers: step("forgetIceServers"),
      clearLocalCache: step("clearLocalCache"),
      reload: () => void steps.push("reload"),
    };
    return { steps, teardown };
  }

  it.each([
    ["every step succeeding", []],
    ["every step failing", ["clearTokens", "forgetIceServers", "clearLocalCache"]],
  ] as const)("runs every step, the reload last, with %s", async (_name, failing) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { steps, teardown } = session([...failing]);
    await tearDownDeletedAccount(teardown);
    expect(steps).toEqual(["disconnect", "clearTokens", "forgetIceServers", "clearLocalCache", "reload"]);
  });
});
