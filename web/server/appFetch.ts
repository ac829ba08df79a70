// The two ways a request leaves the page. Inside the shell ordinary requests
// go through the shell's native HTTP client (free of the web view's
// cross-origin rules, held to the shell's allow-list); file uploads try the
// web view's own fetch first, because the shell path carries the whole body
// across the bridge.
import { insideShell } from "./serverConfig";

type ShellHttp = typeof import("../shell/http");

let shellHttp: Promise<ShellHttp> | undefined;

function loadShellHttp(): Promise<ShellHttp> {
  shellHttp ??= import("../shell/http");
  return shellHttp;
}

// Start loading at once, so the first request does not wait for it.
if (insideShell) void loadShellHttp().catch(() => {});

/** Like fetch; through the shell's HTTP client when inside the shell. */
export async function appFetch(url: string, init?: RequestInit): Promise<Response> {
  if (!insideShell) return fetch(url, init);
  const http = await loadShellHttp();
  return http.fetch(url, init);
}

function isAbortError(error: unknown): boolean {
  return error instanceof Error && error.name === "AbortError";
}

/**
 * For file bytes: the web view's fetch, and inside the shell once more
 * through `appFetch` when that throws. Aborts are never retried, and an HTTP
 * error status is an answer, not a failure.
 */
export async function uploadFetch(url: string, init?: RequestInit): Promise<Response> {
  try {
    return await fetch(url, init);
  } catch (error) {
    if (init?.signal?.aborted === true || isAbortError(error) || !insideShell) throw error;
    console.warn("[Upload] web fetch failed (cross-origin rules?), falling back to the slower shell fetch:", error);
    return appFetch(url, init);
  }
}
