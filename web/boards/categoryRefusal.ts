// The server's own reason when it refuses to delete a category (for example
// one that still holds articles), so the user learns why.

const CONFLICT_PREFIX = "RPC Error 409:";

/** The text after "RPC Error 409:" and its spaces; null for other errors or an empty reason. */
export function conflictReason(error: unknown): string | null {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  if (!text.startsWith(CONFLICT_PREFIX)) return null;
  const reason = text.slice(CONFLICT_PREFIX.length).replace(/^ +/, "");
  return reason === "" ? null : reason;
}
