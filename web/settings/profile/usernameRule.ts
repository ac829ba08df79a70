// The own username: what may be typed, and the availability check that
// runs once the typing rests. Only the answer for the text now in the field
// is ever shown; an answer for an earlier text is dropped.
import type { RpcCall } from "../../server/rpcCatalogue";

export const USERNAME_MIN_LENGTH = 3;
export const USERNAME_MAX_LENGTH = 20;
export const USERNAME_CHECK_DELAY_MS = 400;

export type UsernameStatus = "idle" | "tooShort" | "checking" | "available" | "taken";

/** Lower case, only a to z, 0 to 9, "." and "_", at most 20 characters. */
export function normalizeUsername(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9._]/g, "")
    .slice(0, USERNAME_MAX_LENGTH);
}

/** The status a new text has before any check: null when it needs the server's answer. */
export function localUsernameStatus(username: string, currentUsername: string): UsernameStatus | null {
  if (username === "" || username === currentUsername) return "idle";
  if (username.length < USERNAME_MIN_LENGTH) return "tooShort";
  return null;
}

/** The message key that stops a username from being saved, "end" to close without sending, or null to send. */
export function usernameSaveBlock(
  username: string,
  status: UsernameStatus,
): "end" | "profile.usernameTaken" | "profile.usernameTooShort" | null {
  if (username === "") return "end";
  if (status === "taken") return "profile.usernameTaken";
  if (username.length < USERNAME_MIN_LENGTH) return "profile.usernameTooShort";
  return null;
}

export interface UsernameCheck {
  /** The field's (normalised) text changed; the current username needs no check. */
  change: (username: string, currentUsername: string) => void;
  /** Editing ended: nothing pending lands any more. */
  cancel: () => void;
}

export function createUsernameCheck(deps: { rpc: RpcCall; update: (status: UsernameStatus) => void }): UsernameCheck {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let generation = 0;

  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    generation += 1;
  };

  async function run(username: string, ticket: number): Promise<void> {
    timer = null;
    deps.update("checking");
    let status: UsernameStatus;
    try {
      const answer = await deps.rpc("checkUsername", { username });
      status = answer.available === true ? "available" : "taken";
    } catch (error) {
      console.warn("[Profile] checkUsername failed:", error);
      status = "idle";
    }
    if (ticket === generation) deps.update(status);
  }

  return {
    change(username, currentUsername) {
      cancel();
      // Until the new text is checked the rule is shown, never the verdict on an earlier text.
      const local = localUsernameStatus(username, currentUsername);
      deps.update(local ?? "idle");
      if (local !== null) return;
      const ticket = generation;
      timer = setTimeout(() => void run(username, ticket), USERNAME_CHECK_DELAY_MS);
    },
    cancel,
  };
}
