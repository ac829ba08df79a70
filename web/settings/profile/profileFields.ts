// The pane's editable fields: each save sends exactly that one field, and
// the answer's user record replaces the one the app holds.
import { normalizeUser, type User } from "../../server/records";
import type { UpdateMeParams } from "../../server/rpcCatalogue";

export type EditableField = "nickname" | "status_message" | "username";

export function fieldValue(user: User, field: EditableField): string {
  return user[field] ?? "";
}

export function updateFieldParams(field: EditableField, value: string): UpdateMeParams {
  switch (field) {
    case "nickname":
      return { nickname: value };
    case "status_message":
      return { status_message: value };
    case "username":
      return { username: value };
  }
}

/** The answer's `user`, or the answer itself when it has none; null without an id. */
export function updatedUser(answer: unknown): User | null {
  const source =
    typeof answer === "object" && answer !== null && "user" in answer && answer.user !== undefined
      ? answer.user
      : answer;
  const user = normalizeUser(source);
  return user !== null && user.id !== "" ? user : null;
}

export function saveFailureKey(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  return message.includes("already taken") ? "profile.usernameTaken" : "profile.saveFailed";
}
