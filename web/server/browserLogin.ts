// Signing in through the system browser: OAuth 2.0 authorization code with
// PKCE (S256) for a public client. The redirect comes back to the shell's
// loopback listener when it can be started, else to the program's own URL
// scheme. What is needed to finish the exchange waits in session storage, so
// it dies with the web view's session.
import { i18n } from "../appearance/i18n";
import { invoke } from "../shell/core";
import { normalizeLoginResult, normalizeUser, type LoginResult } from "./records";
import { formInit } from "./rest";
import { insideShell, serverConfig } from "./serverConfig";
import { timedAuthFetch } from "./tokens";

export const PENDING_LOGIN_KEY = "halvoren_oauth_pending";
/** A pending sign-in older than this is void. */
export const PENDING_LOGIN_TTL_MS = 600_000;
export const OAUTH_CALLBACK_PATH = "/oauth/callback";
/** The application identifier, which is also the program's URL scheme. */
export const APP_IDENTIFIER = "net.halvoren.desktop.app.client";
export const CUSTOM_SCHEME_REDIRECT_URI = `${APP_IDENTIFIER}://oauth/callback`;
export const LOGIN_SCOPE = "openid profile email offline_access";

export interface PendingLogin {
  state: string;
  verifier: string;
  redirectUri: string;
  startedAt: number;
}

/** A sign-in that failed for a reason the user can be told; `code` says which. */
export class LoginError extends Error {
  readonly code: string;

  constructor(code: string, message: string) {
    super(message);
    this.name = "LoginError";
    this.code = code;
  }
}

export const STATE_MISMATCH_MESSAGE = "로그인 요청이 만료되었거나 일치하지 않습니다. 다시 시도해 주세요.";
export const LOGIN_CANCELLED_MESSAGE = "로그인이 취소되었습니다.";
export const MISSING_CODE_MESSAGE = "인가 코드가 없습니다.";

// ---------------------------------------------------------------------------
// PKCE

/** Standard base64 with "-" for "+", "_" for "/" and no padding. */
export function base64UrlEncode(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function randomBase64Url(byteCount: number): string {
  const bytes = new Uint8Array(byteCount);
  crypto.getRandomValues(bytes);
  return base64UrlEncode(bytes);
}

/** A fresh code verifier: 32 random bytes, 43 characters. */
export function createCodeVerifier(): string {
  return randomBase64Url(32);
}

/** The S256 challenge: base64url of the SHA-256 digest of the verifier's UTF-8 bytes. */
export async function codeChallengeFor(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64UrlEncode(new Uint8Array(digest));
}

// ---------------------------------------------------------------------------
// Pending state

function sessionStore(): Storage | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}

function removePendingLogin(): void {
  try {
    sessionStore()?.removeItem(PENDING_LOGIN_KEY);
  } catch (error) {
    console.warn("[Auth] could not remove the pending sign-in:", error);
  }
}

function parsePendingLogin(text: string): PendingLogin | null {
  try {
    const raw: unknown = JSON.parse(text);
    if (typeof raw !== "object" || raw === null) return null;
    const record = raw as Record<string, unknown>;
    const { state, verifier, redirectUri, startedAt } = record;
    if (typeof state !== "string" || typeof verifier !== "string" || typeof redirectUri !== "string") return null;
    if (typeof startedAt !== "number" || !Number.isFinite(startedAt)) return null;
    return { state, verifier, redirectUri, startedAt };
  } catch {
    return null;
  }
}

/** The open sign-in, or null when there is none, it cannot be read or it has expired (then it is removed). */
export function readPendingLogin(nowMs: number = Date.now()): PendingLogin | null {
  let text: string | null;
  try {
    text = sessionStore()?.getItem(PENDING_LOGIN_KEY) ?? null;
  } catch {
    return null;
  }
  if (text === null) return null;
  const pending = parsePendingLogin(text);
  if (pending === null || nowMs - pending.startedAt > PENDING_LOGIN_TTL_MS) {
    removePendingLogin();
    return null;
  }
  return pending;
}

function storePendingLogin(pending: PendingLogin): void {
  const store = sessionStore();
  if (store === null) throw new Error("session storage is not available; cannot start a browser sign-in");
  store.setItem(PENDING_LOGIN_KEY, JSON.stringify(pending));
}

// ---------------------------------------------------------------------------
// Starting and cancelling

function pageOrigin(): string {
  return typeof location === "undefined" ? "" : location.origin;
}

function listenerPort(answer: unknown): number {
  if (typeof answer === "number" && Number.isInteger(answer) && answer > 0 && answer < 65536) return answer;
  throw new Error(`oauth_listener_start answered ${JSON.stringify(answer) ?? String(answer)}; expected a port`);
}

/**
 * Where the browser sends the user back: the page's own origin outside the
 * shell; inside, the loopback listener, or the custom scheme when the
 * listener cannot be started.
 */
export async function resolveRedirectUri(inShell: boolean = insideShell): Promise<string> {
  if (!inShell) return pageOrigin() + OAUTH_CALLBACK_PATH;
  try {
    const answer = await invoke("oauth_listener_start", {
      page: {
        title: i18n.t("login.loopbackDoneTitle"),
        body: i18n.t("login.loopbackDoneBody"),
        close_hint: i18n.t("login.loopbackCloseHint"),
      },
    });
    return `http://127.0.0.1:${listenerPort(answer)}${OAUTH_CALLBACK_PATH}`;
  } catch (error) {
    console.warn("loopback listener unavailable — falling back to custom scheme:", error);
    return CUSTOM_SCHEME_REDIRECT_URI;
  }
}

/** Starts a sign-in (replacing any open one) and answers the authorization URL to open in the browser. */
export async function beginBrowserLogin(): Promise<string> {
  const verifier = createCodeVerifier();
  const state = randomBase64Url(16);
  const challenge = await codeChallengeFor(verifier);
  const redirectUri = await resolveRedirectUri();
  storePendingLogin({ state, verifier, redirectUri, startedAt: Date.now() });
  const query = new URLSearchParams([
    ["client_id", serverConfig.oauthClientId],
    ["redirect_uri", redirectUri],
    ["response_type", "code"],
    ["scope", LOGIN_SCOPE],
    ["state", state],
    ["code_challenge", challenge],
    ["code_challenge_method", "S256"],
  ]);
  return `${serverConfig.authUrl}authorize?${query.toString()}`;
}

export async function cancelBrowserLogin(): Promise<void> {
  removePendingLogin();
  if (!insideShell) return;
  try {
    await invoke("oauth_listener_stop");
  } catch {
    // The listener may already have ended on its own.
  }
}

// ---------------------------------------------------------------------------
// The callback

/** True for a URL that is a sign-in redirect back to this program. */
export function isLoginCallbackUrl(url: string): boolean {
  if (url.startsWith(CUSTOM_SCHEME_REDIRECT_URI)) return true;
  const pending = readPendingLogin();
  return pending !== null && url.startsWith(pending.redirectUri);
}

function parseUrl(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

/** True when a sign-in is open and the URL carries its `state`. */
export function callbackStateMatches(url: string): boolean {
  const parsed = parseUrl(url);
  if (parsed === null) return false;
  const pending = readPendingLogin();
  return pending !== null && parsed.searchParams.get("state") === pending.state;
}

async function readJsonBody(response: Response): Promise<Record<string, unknown>> {
  try {
    const body: unknown = await response.json();
    return typeof body === "object" && body !== null && !Array.isArray(body) ? (body as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** A `LoginError` from an auth server's error body (RFC 6749 §5.2), with fall-backs for a body without one. */
export async function loginErrorFrom(
  response: Response,
  fallbackCode: string,
  fallbackMessage: string,
): Promise<LoginError> {
  const body = await readJsonBody(response);
  return new LoginError(
    nonEmptyText(body.error) ?? fallbackCode,
    nonEmptyText(body.error_description) ?? fallbackMessage,
  );
}

/** Checks a redirect, exchanges its code and fetches the user. */
export async function completeBrowserLogin(url: string): Promise<LoginResult> {
  const parsed = parseUrl(url);
  const pending = readPendingLogin();
  if (parsed === null || pending === null || parsed.searchParams.get("state") !== pending.state) {
    throw new LoginError("state_mismatch", STATE_MISMATCH_MESSAGE);
  }
  removePendingLogin();
  const params = parsed.searchParams;
  const error = params.get("error");
  if (error !== null) {
    throw new LoginError(error, nonEmptyText(params.get("error_description")) ?? LOGIN_CANCELLED_MESSAGE);
  }
  const code = params.get("code");
  if (code === null || code === "") throw new LoginError("missing_code", MISSING_CODE_MESSAGE);

  const response = await timedAuthFetch(
    `${serverConfig.authUrl}oauth/token`,
    formInit({
      grant_type: "authorization_code",
      code,
      redirect_uri: pending.redirectUri,
      client_id: serverConfig.oauthClientId,
      code_verifier: pending.verifier,
    }),
  );
  const tokenError = `토큰 교환 실패 (${response.status})`;
  if (!response.ok) throw await loginErrorFrom(response, "token_error", tokenError);
  // A proxy or portal page in place of the token answer is a failed exchange too.
  const tokens = normalizeLoginResult(await readJsonOrNull(response));
  if (tokens === null) throw new LoginError("token_error", tokenError);
  return fetchLoginUser(tokens);
}

async function readJsonOrNull(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

/** Fetches the signed-in user with a fresh token answer's access token. */
export async function fetchLoginUser(tokens: LoginResult): Promise<LoginResult> {
  const response = await timedAuthFetch(`${serverConfig.apiUrl}/api/v1/users/me`, {
    headers: { Authorization: `Bearer ${tokens.access_token}` },
  });
  const failed = `사용자 정보를 가져오지 못했습니다 (${response.status})`;
  if (!response.ok) {
    await response.body?.cancel().catch(() => {});
    throw new LoginError("me_failed", failed);
  }
  const user = normalizeUser(await readJsonOrNull(response));
  if (user === null) throw new LoginError("me_failed", failed);
  return {
    access_token: tokens.access_token,
    refresh_token: tokens.refresh_token,
    expires_in: tokens.expires_in,
    user,
  };
}
