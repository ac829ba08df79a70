// The shell's engine fails with texts "<ErrorName>: <message>"; the page
// sees the DOMException the browser would raise, so callers tell failures
// apart by `name` alike in both.
const NAMES = new Set([
  "AbortError",
  "OverconstrainedError",
  "InvalidStateError",
  "InvalidAccessError",
  "OperationError",
  "NotAllowedError",
  "NotFoundError",
  "NotReadableError",
  "NotSupportedError",
  "SyntaxError",
  "TypeError",
]);

export function toDomException(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  const text = typeof failure === "string" ? failure : String(failure);
  const colon = text.indexOf(": ");
  const name = colon > 0 ? text.slice(0, colon) : "";
  if (name === "TypeError") return new TypeError(text.slice(colon + 2));
  if (NAMES.has(name)) return new DOMException(text.slice(colon + 2), name);
  return new DOMException(text, "OperationError");
}

/** Runs `work`, rethrowing a shell failure as the browser's error. */
export async function asBrowser<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (failure) {
    throw toDomException(failure);
  }
}
