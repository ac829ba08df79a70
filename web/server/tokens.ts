// The signed-in session: access and refresh tokens (secret store, with a
// copy in memory for synchronous reads), the user record, the device id, the
// decision when to renew the access token and the single-flight renewal.
import { invoke } from "../shell/core";
import { appFetch } from "./appFetch";
import { claimLocalCache } from "./localCache";
import { normalizeUser, type LoginResult, type User } from "./records";
import { formInit, jsonInit, type Fetcher } from "./rest";
import { insideShell, serverConfig } from "./serverConfig";
import {
  getTokenSaveState,
  queueSecretJob,
  removeSecret,
  resetTokenSavingForTests,
  secretJobsSettled,
  setTokenSaveState,
  writeSecret,
} from "./tokenSaving";

export const ACCESS_TOKEN_KEY = "halvoren_access_token";
export const REFRESH_TOKEN_KEY = "halvoren_refresh_token";
export const USER_KEY = "halvoren_user";
export const REFRESH_VIA_SERVER_KEY = "halvoren_refresh_via_server";
export const DEVICE_ID_KEY = "e2e_device_id";

/** Renew when fewer seconds than this remain. */
export const REFRESH_THRESHOLD_S = 60;

/**
 * Sign-in and refresh requests are given up after this long: a server that
 * never answers must not hold every later connect behind one request.
 */
export const AUTH_REQUEST_TIMEOUT_MS = 15000;

interface TokenMemory {
  access: string | null;
  refresh: string | null;
}

const memory: TokenMemory = { access: null, refresh: null };

/**
 * Counts the sessions: a sign-in and a sign-out each start a new one. A
 * refresh remembers the session it was started for and, when that one has
 * ended by the time the server answers, neither stores the answer (it would
 * sign a signed-out user back in, or replace a newer sign-in) nor clears the
 * session on a rejection of the old refresh token.
 */
let session = 0;

let inFlight: Promise<string | null> | null = null;

function newSession(): void {
  session += 1;
  // A refresh of the old session must not answer callers of the new one.
  inFlight = null;
}

let fetcher: Fetcher = appFetch;

/** Test seam: the request path of the refresh and logout requests. */
export function setTokenFetcher(next: Fetcher | null): void {
  fetcher = next ?? appFetch;
}

// ---------------------------------------------------------------------------
// Storage

function webStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function storageGet(key: string): string | null {
  try {
    return webStorage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function storageSet(key: string, value: string): void {
  try {
    webStorage()?.setItem(key, value);
  } catch (error) {
    console.warn(`[Auth] could not store ${key}:`, error);
  }
}

function storageRemove(key: string): void {
  try {
    webStorage()?.removeItem(key);
  } catch (error) {
    console.warn(`[Auth] could not remove ${key}:`, error);
  }
}

// Outside the shell there is no secret store: tokens then live in memory
// for the page's life only (never in web storage).

/**
 * Brings the secret store in line with the memory copy, as one queued job.
 * The refresh token goes first and the access token only after it has been
 * written, so the store never holds an access token without the refresh
 * token it belongs with; a sign-out removes the access token first.
 *
 * After a save that failed (the user cancelled the keyring prompt, the store
 * refused or did not answer) later saves wait for the user's retry instead
 * of prompting again at every token refresh; `force` is that retry, and a
 * sign-out's removals.
 */
function syncSecrets(force: boolean): Promise<void> {
  if (!insideShell) return Promise.resolve();
  const heldBack = (): boolean => !force && getTokenSaveState() === "failed";
  if (heldBack()) return Promise.resolve();
  return queueSecretJob(async () => {
    // A save queued behind the one that failed waits for the retry as well.
    if (heldBack()) return;
    const { access, refresh } = memory;
    if (access === null) {
      for (const key of [ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY]) {
        await removeSecret(key).catch((error: unknown) => {
          console.warn(`[Auth] secret store delete of ${key} failed:`, error);
        });
      }
      return;
    }
    setTokenSaveState("saving");
    try {
      if (refresh !== null) await writeSecret(REFRESH_TOKEN_KEY, refresh);
    } catch (error) {
      console.warn("[Auth] saving the session failed; it is kept for this run only:", error);
      return setTokenSaveState("failed");
    }
    try {
      await writeSecret(ACCESS_TOKEN_KEY, access);
      setTokenSaveState("saved");
    } catch (error) {
      console.warn("[Auth] saving the session failed; it is kept for this run only:", error);
      setTokenSaveState("failed");
      // An older access token left there would not match the refresh token just written.
      await removeSecret(ACCESS_TOKEN_KEY).catch((removal: unknown) => {
        console.warn(`[Auth] secret store delete of ${ACCESS_TOKEN_KEY} failed:`, removal);
      });
    }
  });
}

/**
 * Tries again to save the session held in memory (the notice's retry);
 * resolves once that attempt has settled, with the outcome in the save state.
 */
export function retryTokenSave(): Promise<void> {
  return syncSecrets(true);
}

/** Resolves once every secret-store write asked for so far has settled. */
export function tokenSavesSettled(): Promise<void> {
  return secretJobsSettled();
}

async function secretGet(key: string): Promise<string | null> {
  if (!insideShell) return null;
  try {
    const value = await invoke("secure_get", { key });
    return typeof value === "string" && value !== "" ? value : null;
  } catch (error) {
    console.warn(`[Auth] secret store read of ${key} failed:`, error);
    return null;
  }
}

// ---------------------------------------------------------------------------
// Reads and writes

export async function loadStoredTokens(): Promise<void> {
  const [access, refresh] = await Promise.all([secretGet(ACCESS_TOKEN_KEY), secretGet(REFRESH_TOKEN_KEY)]);
  memory.access = access;
  memory.refresh = refresh;
}

export function getAccessToken(): string | null {
  return memory.access;
}

export function getRefreshToken(): string | null {
  return memory.refresh;
}

export function getStoredUser(): User | null {
  const text = storageGet(USER_KEY);
  if (text === null) return null;
  try {
    return normalizeUser(JSON.parse(text));
  } catch {
    return null;
  }
}

/** What a sign-in or a refresh answered; a refresh may leave out the refresh token and the user. */
export type TokenAnswer = Pick<LoginResult, "access_token"> & Partial<Pick<LoginResult, "refresh_token" | "user">>;

/**
 * Stores the tokens and the user of an answer. A member the answer leaves
 * out (or sends empty) keeps the stored value: a server that does not rotate
 * refresh tokens must not sign the user out by omission.
 *
 * The memory copy changes at once; the returned promise follows the secret
 * store write, which may wait on a keyring prompt, and never rejects (the
 * outcome is in the save state). Callers that only need the session go on
 * without waiting for it.
 */
export function storeTokens(result: TokenAnswer): Promise<void> {
  memory.access = result.access_token;
  if (typeof result.refresh_token === "string" && result.refresh_token !== "") memory.refresh = result.refresh_token;
  if (result.user !== undefined && result.user !== null) storageSet(USER_KEY, JSON.stringify(result.user));
  return syncSecrets(false);
}

/**
 * After a fresh sign-in; the local cache is emptied first when it holds
 * another account's rows. Settles once the session is held in memory: the
 * secret store write goes on behind it.
 */
export async function storeLogin(result: LoginResult): Promise<void> {
  newSession();
  storageRemove(REFRESH_VIA_SERVER_KEY);
  // A new session gets a new try at the store, even after an earlier failure.
  if (getTokenSaveState() === "failed") setTokenSaveState("idle");
  void storeTokens(result);
  if (result.user !== null) await claimLocalCache(result.user.id);
}

export async function clearTokens(): Promise<void> {
  newSession();
  memory.access = null;
  memory.refresh = null;
  storageRemove(USER_KEY);
  storageRemove(REFRESH_VIA_SERVER_KEY);
  setTokenSaveState("idle");
  await syncSecrets(true);
}

export function getDeviceId(): string | null {
  return storageGet(DEVICE_ID_KEY);
}

export function setDeviceId(id: string): void {
  storageSet(DEVICE_ID_KEY, id);
}

// ---------------------------------------------------------------------------
// Expiry

function base64UrlDecode(text: string): string {
  const base64 = text.replace(/-/g, "+").replace(/_/g, "/");
  const padded = base64 + "=".repeat((4 - (base64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

/** The `exp` of a JWT in seconds since 1970; 0 when it cannot be read. */
export function tokenExpiry(jwt: string): number {
  try {
    const payload = jwt.split(".")[1];
    if (payload === undefined) return 0;
    const parsed: unknown = JSON.parse(base64UrlDecode(payload));
    if (typeof parsed !== "object" || parsed === null) return 0;
    const exp: unknown = (parsed as Record<string, unknown>).exp;
    return typeof exp === "number" && Number.isFinite(exp) && exp !== 0 ? exp : 0;
  } catch {
    return 0;
  }
}

export function tokenNeedsRefresh(jwt: string, nowMs: number = Date.now()): boolean {
  const exp = tokenExpiry(jwt);
  return exp === 0 || exp - Math.floor(nowMs / 1000) < REFRESH_THRESHOLD_S;
}

export async function getValidAccessToken(): Promise<string | null> {
  const token = memory.access;
  if (token === null) return null;
  if (!tokenNeedsRefresh(token)) return token;
  return refreshAccessToken();
}

// ---------------------------------------------------------------------------
// Refresh

/** A token, null (failed for now), or the server refused the refresh token. */
type PathResult = { token: string } | null | "rejected";

/**
 * A request of the sign-in family, given up after AUTH_REQUEST_TIMEOUT_MS.
 * The timeout both aborts the request and stops waiting for it, in case the
 * request path ignores the abort.
 */
export async function timedAuthFetch(url: string, init: RequestInit, through: Fetcher = fetcher): Promise<Response> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => {
      const error = new DOMException(`no answer within ${AUTH_REQUEST_TIMEOUT_MS} ms`, "TimeoutError");
      controller.abort(error);
      reject(error);
    }, AUTH_REQUEST_TIMEOUT_MS);
  });
  try {
    return await Promise.race([through(url, { ...init, signal: controller.signal }), timeout]);
  } finally {
    clearTimeout(timer);
  }
}

function readTokenAnswer(raw: unknown): TokenAnswer | null {
  if (typeof raw !== "object" || raw === null) return null;
  const record = raw as Record<string, unknown>;
  if (typeof record.access_token !== "string" || record.access_token === "") return null;
  const answer: TokenAnswer = { access_token: record.access_token };
  if (typeof record.refresh_token === "string") answer.refresh_token = record.refresh_token;
  const user = normalizeUser(record.user);
  if (user !== null) answer.user = user;
  return answer;
}

/** Stores a refresh answer unless the session it was asked for has ended meanwhile. */
function storeRefreshed(answer: TokenAnswer, forSession: number): PathResult {
  if (forSession !== session) return null;
  void storeTokens(answer);
  return { token: answer.access_token };
}

async function viaApiServer(refreshToken: string, forSession: number): Promise<PathResult> {
  const response = await timedAuthFetch(
    `${serverConfig.apiUrl}/api/v1/auth/refresh`,
    jsonInit({ refresh_token: refreshToken }),
  );
  if (response.status === 401 || response.status === 403) return "rejected";
  if (!response.ok) return null;
  const answer = readTokenAnswer(await response.json());
  if (answer === null) return null;
  return storeRefreshed(answer, forSession);
}

export async function refreshViaAuthServer(refreshToken: string, forSession = session): Promise<PathResult> {
  const response = await timedAuthFetch(
    `${serverConfig.authUrl}oauth/token`,
    formInit({ grant_type: "refresh_token", refresh_token: refreshToken, client_id: serverConfig.oauthClientId }),
  );
  if (response.status === 400 || response.status === 401) return "rejected";
  if (!response.ok) return null;
  const answer = readTokenAnswer(await response.json());
  if (answer === null) return null;
  // This server sends no user: the stored one stays.
  return storeRefreshed({ access_token: answer.access_token, refresh_token: answer.refresh_token }, forSession);
}

async function runTokenRefresh(): Promise<string | null> {
  const refreshToken = memory.refresh;
  if (refreshToken === null) return null;
  const forSession = session;
  // A rejection of the old session's token says nothing about a newer one.
  const clearIfCurrent = async (): Promise<null> => {
    if (forSession === session) await clearTokens();
    return null;
  };
  try {
    if (refreshToken.includes(".")) {
      const result = await viaApiServer(refreshToken, forSession);
      if (result !== "rejected") return result?.token ?? null;
      return await clearIfCurrent();
    }
    const serverFirst = storageGet(REFRESH_VIA_SERVER_KEY) === "1";
    const paths: [PathPreference, (token: string, forSession: number) => Promise<PathResult>][] = serverFirst
      ? [
          ["1", viaApiServer],
          ["0", refreshViaAuthServer],
        ]
      : [
          ["0", refreshViaAuthServer],
          ["1", viaApiServer],
        ];
    for (const [preference, path] of paths) {
      // The next path is not tried for a session that has ended.
      if (forSession !== session) return null;
      const result = await path(refreshToken, forSession);
      if (result === "rejected") continue;
      if (result === null) return null;
      storageSet(REFRESH_VIA_SERVER_KEY, preference);
      return result.token;
    }
    return await clearIfCurrent();
  } catch (error) {
    console.warn("[Auth] token refresh failed, keeping the session for a later try:", error);
    return null;
  }
}

type PathPreference = "0" | "1";

/** One refresh at a time: callers that ask while it runs share its answer. */
export function refreshAccessToken(): Promise<string | null> {
  if (inFlight !== null) return inFlight;
  const running = runTokenRefresh().finally(() => {
    if (inFlight === running) inFlight = null;
  });
  inFlight = running;
  return running;
}

// ---------------------------------------------------------------------------
// Sign-out

export async function revokeRefreshToken(refreshToken: string): Promise<void> {
  const response = await timedAuthFetch(
    `${serverConfig.authUrl}revoke`,
    formInit({ token: refreshToken, token_type_hint: "refresh_token", client_id: serverConfig.oauthClientId }),
  );
  if (!response.ok) throw new Error(`revoke failed (${response.status})`);
}

/** Tells the servers about a sign-out; never fails. The caller clears the local state afterwards. */
export async function serverLogout(): Promise<void> {
  const steps: Promise<unknown>[] = [];
  const access = memory.access;
  const refresh = memory.refresh;
  if (access !== null) {
    steps.push(
      timedAuthFetch(`${serverConfig.apiUrl}/api/v1/auth/logout`, {
        method: "POST",
        headers: { Authorization: `Bearer ${access}` },
      }),
    );
  }
  if (refresh !== null && !refresh.includes(".")) steps.push(revokeRefreshToken(refresh));
  const outcomes = await Promise.allSettled(steps);
  for (const outcome of outcomes) {
    if (outcome.status === "rejected") console.warn("logout step failed (local state cleared anyway):", outcome.reason);
  }
}

/** Test seam: forgets the in-memory session and any refresh in flight. */
export function resetTokenMemoryForTests(): void {
  resetTokenSavingForTests();
  memory.access = null;
  memory.refresh = null;
  inFlight = null;
  session = 0;
  fetcher = appFetch;
}
