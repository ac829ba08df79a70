// What every REST caller shares: the Bearer header, JSON and form bodies,
// and one token refresh with one repetition after a 401.
import { appFetch } from "./appFetch";
import { getAccessToken, refreshAccessToken } from "./tokens";

export type Fetcher = (url: string, init?: RequestInit) => Promise<Response>;

export const AUTH_EXPIRED = "auth expired";

/** A JSON request body with its content type. */
export function jsonInit(body: unknown, init: RequestInit = {}): RequestInit {
  const headers = new Headers(init.headers);
  headers.set("Content-Type", "application/json");
  return { method: "POST", ...init, headers, body: JSON.stringify(body) };
}

/** A form-encoded request body with its content type (the auth server's kind). */
export function formInit(fields: Readonly<Record<string, string>>, init: RequestInit = {}): RequestInit {
  const headers = new Headers(init.headers);
  headers.set("Content-Type", "application/x-www-form-urlencoded");
  return { method: "POST", ...init, headers, body: new URLSearchParams(fields).toString() };
}

function withBearer(init: RequestInit, token: string | null): RequestInit {
  const headers = new Headers(init.headers);
  headers.set("Authorization", `Bearer ${token ?? ""}`);
  return { ...init, headers };
}

export interface AuthorizedOptions {
  /** The path the request takes (`appFetch` unless given). */
  fetcher?: Fetcher;
  /** The error text when the refresh after a 401 yields no token. */
  authExpiredText?: string;
}

/**
 * Sends an authorised request; a 401 is followed by exactly one refresh and,
 * when that gives a token, one repetition. The answer is returned as it is
 * (a second 401 included): the caller turns statuses into its own errors.
 */
export async function authorizedFetch(
  url: string,
  init: RequestInit = {},
  options: AuthorizedOptions = {},
): Promise<Response> {
  const fetcher = options.fetcher ?? appFetch;
  const first = await fetcher(url, withBearer(init, getAccessToken()));
  if (first.status !== 401) return first;
  await first.body?.cancel().catch(() => {});
  const token = await refreshAccessToken();
  if (token === null) throw new Error(options.authExpiredText ?? AUTH_EXPIRED);
  return fetcher(url, withBearer(init, token));
}

/**
 * An API path with every inserted value percent-encoded, so an id or code
 * from elsewhere can never add path pieces or query members:
 * apiPath`/api/v1/channels/${id}/members`.
 */
export function apiPath(pieces: TemplateStringsArray, ...values: readonly (string | number)[]): string {
  return pieces.reduce(
    (path, piece, i) => path + piece + (i < values.length ? encodeURIComponent(String(values[i])) : ""),
    "",
  );
}
