// The password dialog's rules: when it may be sent, what it sends, and the
// text for each way the server can refuse it.
import type { RpcParams } from "../../server/rpcCatalogue";

export const MIN_PASSWORD_LENGTH = 8;

export interface PasswordForm {
  hasPassword: boolean;
  currentPassword: string;
  newPassword: string;
  confirmation: string;
  sending: boolean;
}

/** Length in characters as the user counts them, not in UTF-16 units. */
function characterCount(text: string): number {
  return [...text].length;
}

export function canSubmitPassword(form: PasswordForm): boolean {
  return (
    !form.sending &&
    characterCount(form.newPassword) >= MIN_PASSWORD_LENGTH &&
    form.newPassword === form.confirmation &&
    (!form.hasPassword || form.currentPassword !== "")
  );
}

/** The current password goes along only for an account that has one. */
export function changePasswordParams(form: PasswordForm): RpcParams<"changePassword"> {
  return form.hasPassword
    ? { new_password: form.newPassword, current_password: form.currentPassword }
    : { new_password: form.newPassword };
}

function reasonOf(error: unknown): string | undefined {
  if (typeof error !== "object" || error === null || !("reason" in error)) return undefined;
  return typeof error.reason === "string" ? error.reason : undefined;
}

const PASSWORD_ERROR_KEYS: ReadonlyMap<string, string> = new Map([
  ["password_incorrect", "profile.currentPasswordMismatch"],
  ["weak_password", "profile.newPasswordHint"],
  ["password_too_common", "profile.passwordTooCommon"],
  ["password_same_as_account", "profile.passwordSameAsAccount"],
]);

export function passwordErrorKey(error: unknown): string {
  const reason = reasonOf(error);
  return (reason !== undefined ? PASSWORD_ERROR_KEYS.get(reason) : undefined) ?? "profile.passwordChangeFailed";
}

/** The notice under the forgotten-password link; `error` is null when the mail was sent. */
export function resetNoticeKey(error: unknown): string {
  if (error === null) return "profile.resetMailSent";
  return reasonOf(error) === "rate_limited" ? "profile.resetRateLimited" : "profile.resetMailFailed";
}
