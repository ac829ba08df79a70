/** The password dialog's rules: when it may be sent, what it sends, and the text for each refusal. */
import { describe, expect, it } from "vitest";

import { RpcError } from "../../server/rpcError";
import {
  canSubmitPassword,
  changePasswordParams,
  passwordErrorKey,
  resetNoticeKey,
  type PasswordForm,
} from "./passwordRules";

const form = (fields: Partial<PasswordForm>): PasswordForm => ({
  hasPassword: true,
  currentPassword: "old-secret",
  newPassword: "new-secret",
  confirmation: "new-secret",
  sending: false,
  ...fields,
});

describe("canSubmitPassword", () => {
  it.each<[string, Partial<PasswordForm>, boolean]>([
    ["a complete change", {}, true],
    ["7 characters", { newPassword: "1234567", confirmation: "1234567" }, false],
    ["exactly 8 characters", { newPassword: "12345678", confirmation: "12345678" }, true],
    // Four characters outside the basic plane are 8 UTF-16 units, still only 4 characters.
    ["4 emoji", { newPassword: "😀😀😀😀", confirmation: "😀😀😀😀" }, false],
    ["a confirmation that differs", { confirmation: "new-secreT" }, false],
    ["no current password", { currentPassword: "" }, false],
    ["no current password on an account without one", { hasPassword: false, currentPassword: "" }, true],
    ["while sending", { sending: true }, false],
  ])("%s -> %s", (_name, fields, enabled) => {
    expect(canSubmitPassword(form(fields))).toBe(enabled);
  });
});

describe("changePasswordParams", () => {
  it("sends the current password only for an account that has one", () => {
    expect(changePasswordParams(form({}))).toEqual({ new_password: "new-secret", current_password: "old-secret" });
    expect(changePasswordParams(form({ hasPassword: false, currentPassword: "typed anyway" }))).toEqual({
      new_password: "new-secret",
    });
  });
});

const refused = (reason?: string) => new RpcError({ code: 400, message: "refused", ...(reason ? { reason } : {}) });

describe("the texts for a refusal", () => {
  it.each([
    ["password_incorrect", "profile.currentPasswordMismatch"],
    ["weak_password", "profile.newPasswordHint"],
    ["password_too_common", "profile.passwordTooCommon"],
    ["password_same_as_account", "profile.passwordSameAsAccount"],
    ["rate_limited", "profile.passwordChangeFailed"],
    ["toString", "profile.passwordChangeFailed"],
    [undefined, "profile.passwordChangeFailed"],
  ])("changePassword refused for %s -> %s", (reason, key) => {
    expect(passwordErrorKey(refused(reason))).toBe(key);
  });

  it.each<[string, unknown, string]>([
    ["sent", null, "profile.resetMailSent"],
    ["rate limited", refused("rate_limited"), "profile.resetRateLimited"],
    ["another refusal", refused("weak_password"), "profile.resetMailFailed"],
    ["a timeout", new Error("RPC timeout"), "profile.resetMailFailed"],
  ])("a reset request %s -> %s", (_name, error, key) => {
    expect(resetNoticeKey(error)).toBe(key);
  });
});
