// The answer of a native command this platform lacks is exactly
// "unsupported"; the notification path falls back on it, so it is told
// apart from every other failure here.

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function isUnsupportedError(error: unknown): boolean {
  return errorText(error).includes("unsupported");
}
