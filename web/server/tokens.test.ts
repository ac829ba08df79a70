import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SqlDatabase } from "../shell/sql";
import { normalizeUser, type User } from "./records";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { MemoryStorage } from "./testing/memoryStorage";

type Tokens = typeof import("./tokens");

const USER_A = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test", nickname: "A" };

/** USER_A as a full record, as a sign-in hands it over. */
function userA(): User {
  const user = normalizeUser(USER_A);
  if (user === null) throw new Error("USER_A is no user record");
  return user;
}

function base64Url(text: string): string {
  return Buffer.from(text, "utf8").toString("base64url");
}

function jwt(payload: object): string {
  return `${base64Url('{"alg":"none"}')}.${base64Url(JSON.stringify(payload))}.sig`;
}

type Reply = number | "throw" | "hang" | { status: number; body: object };

interface Route {
  api?: Reply[];
  auth?: Reply[];
}

/** A fetcher answering the refresh paths from queues, recording the calls. */
function fakeServers(route: Route) {
  const calls: { path: "api" | "auth" | "logout" | "revoke"; body: string }[] = [];
  const fetcher = vi.fn((url: string, init?: RequestInit): Promise<Response> => {
    const path = url.endsWith("/api/v1/auth/refresh")
      ? "api"
      : url.endsWith("oauth/token")
        ? "auth"
        : url.endsWith("/api/v1/auth/logout")
          ? "logout"
          : "revoke";
    calls.push({ path, body: typeof init?.body === "string" ? init.body : "" });
    const queue = path === "api" ? route.api : path === "auth" ? route.auth : undefined;
    const reply: Reply = queue?.shift() ?? 200;
    if (reply === "throw") return Promise.reject(new TypeError("network down"));
    if (reply === "hang") return new Promise<Response>(() => {});
    if (typeof reply === "number") {
      const body = reply === 200 ? { access_token: `new-${path}` } : {};
      return Promise.resolve(Response.json(body, { status: reply }));
    }
    return Promise.resolve(Response.json(reply.body, { status: reply.status }));
  });
  return { calls, fetcher };
}

let shell: FakeShell;
let secrets: Map<string, string>;
let uninstall: () => void;
let storage: MemoryStorage;

async function loadTokens(): Promise<Tokens> {
  vi.resetModules();
  return import("./tokens");
}

beforeEach(() => {
  secrets = new Map();
  shell = new FakeShell();
  shell.handle("secure_get", (args) => secrets.get(String(args.key)) ?? null);
  shell.handle("secure_set", (args) => {
    secrets.set(String(args.key), String(args.value));
    return null;
  });
  shell.handle("secure_delete", (args) => {
    secrets.delete(String(args.key));
    return null;
  });
  uninstall = installFakeShell(shell);
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
});

afterEach(() => {
  uninstall();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("token expiry", () => {
  const exp = 1_900_000_000;
  // "~~~" encodes to "fn5-" in base64url: the payload holds a "-".
  const dashed = jwt({ exp, n: "~~~" });

  it.each([
    ["a plain payload", jwt({ exp }), exp],
    ["a payload with - or _ in its base64url form", dashed, exp],
    ["no exp", jwt({ sub: "x" }), 0],
    ["exp 0", jwt({ exp: 0 }), 0],
    ["exp as text", jwt({ exp: "1900000000" }), 0],
    ["a payload that is not JSON", `a.${base64Url("not json")}.c`, 0],
    ["no dots", "opaque", 0],
  ])("reads %s", async (_name, token, expected) => {
    const { tokenExpiry } = await loadTokens();
    expect(dashed.split(".")[1]).toMatch(/[-_]/);
    expect(tokenExpiry(token)).toBe(expected);
  });

  it.each([
    [61, false],
    [60, false],
    [59, true],
    [-5, true],
  ])("a token %i s from expiry needs a refresh: %s", async (left, expected) => {
    const { tokenNeedsRefresh } = await loadTokens();
    const now = 1_800_000_000_000;
    expect(tokenNeedsRefresh(jwt({ exp: now / 1000 + left }), now + 400)).toBe(expected);
  });

  it("counts an unreadable token as expiring", async () => {
    const { tokenNeedsRefresh } = await loadTokens();
    expect(tokenNeedsRefresh("garbage")).toBe(true);
  });
});

describe("refreshAccessToken", () => {
  async function signedIn(refreshToken: string, preference?: "0" | "1"): Promise<Tokens> {
    secrets.set("halvoren_access_token", "old-access");
    secrets.set("halvoren_refresh_token", refreshToken);
    storage.setItem("halvoren_user", JSON.stringify(USER_A));
    if (preference !== undefined) storage.setItem("halvoren_refresh_via_server", preference);
    const tokens = await loadTokens();
    await tokens.loadStoredTokens();
    return tokens;
  }

  it.each<[string, string, "0" | "1" | undefined, Route, string[], string | null, string | null, boolean]>([
    // name, refresh token, preference, answers, paths asked, result, preference after, session cleared
    [
      "opaque, no preference: auth server first",
      "opaque",
      undefined,
      { auth: [200] },
      ["auth"],
      "new-auth",
      "0",
      false,
    ],
    [
      "opaque, auth 401 then API ok",
      "opaque",
      undefined,
      { auth: [401], api: [200] },
      ["auth", "api"],
      "new-api",
      "1",
      false,
    ],
    [
      "opaque, auth 400 then API ok",
      "opaque",
      undefined,
      { auth: [400], api: [200] },
      ["auth", "api"],
      "new-api",
      "1",
      false,
    ],
    ["opaque, preference 1: API first", "opaque", "1", { api: [200] }, ["api"], "new-api", "1", false],
    [
      "opaque, API 403 then auth ok",
      "opaque",
      "1",
      { api: [403], auth: [200] },
      ["api", "auth"],
      "new-auth",
      "0",
      false,
    ],
    ["opaque, auth unreachable", "opaque", undefined, { auth: ["throw"] }, ["auth"], null, null, false],
    ["opaque, auth 500", "opaque", undefined, { auth: [500] }, ["auth"], null, null, false],
    ["opaque, both rejected", "opaque", undefined, { auth: [401], api: [401] }, ["auth", "api"], null, null, true],
    ["JWT-shaped, API ok", "a.b.c", undefined, { api: [200] }, ["api"], "new-api", null, false],
    ["JWT-shaped, API 403", "a.b.c", "0", { api: [403] }, ["api"], null, null, true],
    ["JWT-shaped, API 502", "a.b.c", undefined, { api: [502] }, ["api"], null, null, false],
  ])("%s", async (_name, refreshToken, preference, route, asked, result, after, cleared) => {
    const tokens = await signedIn(refreshToken, preference);
    const servers = fakeServers(route);
    tokens.setTokenFetcher(servers.fetcher);
    await expect(tokens.refreshAccessToken()).resolves.toBe(result);
    await tokens.tokenSavesSettled();
    expect(servers.calls.map((call) => call.path)).toEqual(asked);
    if (cleared) {
      expect(tokens.getAccessToken()).toBeNull();
      expect(tokens.getRefreshToken()).toBeNull();
      expect(secrets.size).toBe(0);
      expect(storage.getItem("halvoren_user")).toBeNull();
      expect(storage.getItem("halvoren_refresh_via_server")).toBeNull();
    } else {
      expect(tokens.getRefreshToken()).toBe(refreshToken);
      expect(tokens.getStoredUser()?.id).toBe(USER_A.id);
      expect(storage.getItem("halvoren_refresh_via_server")).toBe(after ?? preference ?? null);
    }
    if (result !== null) expect(secrets.get("halvoren_access_token")).toBe(result);
  });

  it("asks the API server first on the refresh after an API-server success", async () => {
    const tokens = await signedIn("opaque");
    const servers = fakeServers({ auth: [401], api: [200, 200] });
    tokens.setTokenFetcher(servers.fetcher);
    await tokens.refreshAccessToken();
    await tokens.refreshAccessToken();
    expect(servers.calls.map((call) => call.path)).toEqual(["auth", "api", "api"]);
  });

  it("sends one request for two simultaneous callers, who get the same token", async () => {
    const tokens = await signedIn("opaque");
    const servers = fakeServers({ auth: [200] });
    tokens.setTokenFetcher(servers.fetcher);
    const [first, second] = await Promise.all([tokens.refreshAccessToken(), tokens.refreshAccessToken()]);
    expect([first, second]).toEqual(["new-auth", "new-auth"]);
    expect(servers.calls).toHaveLength(1);
  });

  it("gives up on a refresh that never answers and keeps the session", async () => {
    vi.useFakeTimers();
    const tokens = await signedIn("opaque");
    const servers = fakeServers({ auth: ["hang"], api: [200] });
    tokens.setTokenFetcher(servers.fetcher);
    const refreshed = tokens.refreshAccessToken();
    await vi.advanceTimersByTimeAsync(tokens.AUTH_REQUEST_TIMEOUT_MS);
    await expect(refreshed).resolves.toBeNull();
    expect(tokens.getRefreshToken()).toBe("opaque");
    // The next caller starts a new request instead of waiting on the lost one.
    servers.calls.length = 0;
    const again = fakeServers({ auth: [200] });
    tokens.setTokenFetcher(again.fetcher);
    await expect(tokens.refreshAccessToken()).resolves.toBe("new-auth");
  });

  it.each<[string, "0" | "1", () => Route]>([
    ["API server", "1", () => ({ api: [{ status: 200, body: { access_token: "fresh" } }] })],
    ["auth server", "0", () => ({ auth: [{ status: 200, body: { access_token: "fresh" } }] })],
  ])("keeps the stored refresh token and user when the %s answer leaves them out", async (_name, pref, route) => {
    const tokens = await signedIn("opaque", pref);
    tokens.setTokenFetcher(fakeServers(route()).fetcher);
    await expect(tokens.refreshAccessToken()).resolves.toBe("fresh");
    await tokens.tokenSavesSettled();
    expect(tokens.getRefreshToken()).toBe("opaque");
    expect(secrets.get("halvoren_refresh_token")).toBe("opaque");
    expect(tokens.getStoredUser()?.id).toBe(USER_A.id);
  });

  it("stores a rotated refresh token and a new user from the API server", async () => {
    const tokens = await signedIn("a.b.c");
    const user = { ...USER_A, nickname: "Renamed" };
    const answer = { status: 200, body: { access_token: "fresh", refresh_token: "d.e.f", user } };
    tokens.setTokenFetcher(fakeServers({ api: [answer] }).fetcher);
    await tokens.refreshAccessToken();
    await tokens.tokenSavesSettled();
    expect(secrets.get("halvoren_refresh_token")).toBe("d.e.f");
    expect(tokens.getStoredUser()?.nickname).toBe("Renamed");
  });

  it.each<[string, string, "api" | "auth", number, boolean]>([
    // name, refresh token, path asked, its late answer, signed in anew before it came
    ["opaque token, auth server, answered after the sign-out", "opaque", "auth", 200, false],
    ["JWT-shaped token, API server, answered after the sign-out", "a.b.c", "api", 200, false],
    ["opaque token, answered after a new sign-in", "opaque", "auth", 200, true],
    ["opaque token, rejected after a new sign-in", "opaque", "auth", 401, true],
    ["JWT-shaped token, rejected after a new sign-in", "a.b.c", "api", 403, true],
  ])("a refresh begun before a sign-out stores nothing: %s", async (_name, refreshToken, path, status, again) => {
    const tokens = await signedIn(refreshToken);
    const asked: string[] = [];
    let answer: (response: Response) => void = () => {};
    tokens.setTokenFetcher((url) => {
      asked.push(url.endsWith("oauth/token") ? "auth" : "api");
      return new Promise<Response>((resolve) => {
        answer = resolve;
      });
    });
    const refreshed = tokens.refreshAccessToken();
    await vi.waitFor(() => expect(asked).toEqual([path]));
    await tokens.clearTokens();
    const next = { access_token: "acc-new", refresh_token: "ref-new", expires_in: 3600, user: userA() };
    if (again) await tokens.storeLogin(next);
    const body = { access_token: "late", refresh_token: "late-ref", user: { ...USER_A, nickname: "Late" } };
    answer(Response.json(status === 200 ? body : {}, { status }));
    await expect(refreshed).resolves.toBeNull();
    await tokens.tokenSavesSettled();
    // The other path is not tried for the ended session.
    expect(asked).toEqual([path]);
    if (again) {
      expect([tokens.getAccessToken(), tokens.getRefreshToken()]).toEqual(["acc-new", "ref-new"]);
      expect(Object.fromEntries(secrets)).toEqual({
        halvoren_refresh_token: "ref-new",
        halvoren_access_token: "acc-new",
      });
      expect(tokens.getStoredUser()?.nickname).toBe(USER_A.nickname);
    } else {
      expect([tokens.getAccessToken(), tokens.getRefreshToken()]).toEqual([null, null]);
      expect(secrets.size).toBe(0);
      expect(tokens.getStoredUser()).toBeNull();
    }
    expect(storage.getItem("halvoren_refresh_via_server")).toBeNull();
  });

  it("starts a new refresh for a session signed in while an older one's refresh still runs", async () => {
    const tokens = await signedIn("opaque");
    const servers = fakeServers({ auth: ["hang", 200] });
    tokens.setTokenFetcher(servers.fetcher);
    void tokens.refreshAccessToken();
    await tokens.clearTokens();
    await tokens.storeLogin({ access_token: "acc-new", refresh_token: "ref-new", expires_in: 3600, user: null });
    await expect(tokens.refreshAccessToken()).resolves.toBe("new-auth");
    expect(servers.calls.map((call) => new URLSearchParams(call.body).get("refresh_token"))).toEqual([
      "opaque",
      "ref-new",
    ]);
  });

  it("sends the refresh bodies each server expects", async () => {
    const tokens = await signedIn("opaque");
    const servers = fakeServers({ auth: [401], api: [200] });
    tokens.setTokenFetcher(servers.fetcher);
    await tokens.refreshAccessToken();
    expect(new URLSearchParams(servers.calls[0]?.body).toString()).toBe(
      "grant_type=refresh_token&refresh_token=opaque&client_id=halvoren-desktop",
    );
    expect(JSON.parse(servers.calls[1]?.body ?? "")).toEqual({ refresh_token: "opaque" });
  });
});

describe("session reads and sign-out", () => {
  it("uses a token that does not need a refresh as it is, and refreshes one that does", async () => {
    const tokens = await loadTokens();
    const servers = fakeServers({ auth: [200] });
    tokens.setTokenFetcher(servers.fetcher);
    const lasting = jwt({ exp: Math.floor(Date.now() / 1000) + 3600 });
    await tokens.storeLogin({ access_token: lasting, refresh_token: "opaque", expires_in: 3600, user: null });
    await expect(tokens.getValidAccessToken()).resolves.toBe(lasting);
    await tokens.storeTokens({ access_token: jwt({ exp: Math.floor(Date.now() / 1000) + 30 }) });
    await expect(tokens.getValidAccessToken()).resolves.toBe("new-auth");
    expect(servers.calls).toHaveLength(1);
  });

  it.each([
    ["a JWT-shaped refresh token: logout only", "a.b.c", ["logout"]],
    ["an opaque refresh token: logout and revocation", "opaque", ["logout", "revoke"]],
  ])("serverLogout with %s", async (_name, refresh, expected) => {
    const tokens = await loadTokens();
    await tokens.storeLogin({ access_token: "acc", refresh_token: refresh, expires_in: 1, user: null });
    const servers = fakeServers({});
    tokens.setTokenFetcher(servers.fetcher);
    await tokens.serverLogout();
    expect(servers.calls.map((call) => call.path)).toEqual(expected);
  });

  it("never fails on a failed logout step", async () => {
    const tokens = await loadTokens();
    await tokens.storeLogin({ access_token: "acc", refresh_token: "opaque", expires_in: 1, user: null });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    tokens.setTokenFetcher(() => Promise.reject(new TypeError("offline")));
    await expect(tokens.serverLogout()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("logout step failed (local state cleared anyway):", expect.any(TypeError));
  });

  it("clears both tokens, the user and the preference but keeps the device id", async () => {
    const tokens = await loadTokens();
    tokens.setDeviceId("dev-1");
    storage.setItem("halvoren_refresh_via_server", "1");
    await tokens.storeLogin({ access_token: "acc", refresh_token: "ref", expires_in: 1, user: null });
    expect(storage.getItem("halvoren_refresh_via_server")).toBeNull();
    await tokens.clearTokens();
    expect(tokens.getAccessToken()).toBeNull();
    await expect(shell.invoke("secure_get", { key: "halvoren_access_token" })).resolves.toBeNull();
    await expect(shell.invoke("secure_get", { key: "halvoren_refresh_token" })).resolves.toBeNull();
    expect(tokens.getDeviceId()).toBe("dev-1");
  });

  it("signs in although another account's cached rows cannot be removed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const tokens = await loadTokens();
    const cache = await import("./localCache");
    storage.setItem(cache.CACHE_OWNER_KEY, "someone-else");
    const failing = { execute: () => Promise.reject(new Error("database is locked")) };
    cache.setLocalCacheDbForTests(failing as unknown as SqlDatabase);
    await expect(
      tokens.storeLogin({ access_token: "acc", refresh_token: "ref", expires_in: 3600, user: userA() }),
    ).resolves.toBeUndefined();
    expect(tokens.getAccessToken()).toBe("acc");
    expect(tokens.getStoredUser()?.id).toBe(USER_A.id);
    // The rows it could not remove are not read in this run.
    expect(cache.getLocalCacheDb()).toBeNull();
  });

  it("reads a corrupt user record as no user", async () => {
    const tokens = await loadTokens();
    storage.setItem("halvoren_user", "{not json");
    expect(tokens.getStoredUser()).toBeNull();
  });
});

describe("saving the session to the secret store", () => {
  const LOGIN = { access_token: "acc", refresh_token: "ref", expires_in: 3600, user: null };
  type Write = { key: string; value: string; settle: (failure?: string) => void };

  /** A secret store whose writes wait until the test settles them, one by one. */
  function slowWrites() {
    const writes: Write[] = [];
    shell.handle(
      "secure_set",
      (args) =>
        new Promise<null>((resolve, reject) => {
          const key = String(args.key);
          const value = String(args.value);
          writes.push({
            key,
            value,
            settle: (failure) => {
              if (failure !== undefined) {
                // The shell's rejections are plain texts.
                // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
                reject(failure);
                return;
              }
              secrets.set(key, value);
              resolve(null);
            },
          });
        }),
    );
    return { writes };
  }

  async function settleWrite(writes: Write[], index: number, failure?: string): Promise<void> {
    await vi.waitFor(() => expect(writes.length).toBeGreaterThan(index));
    writes[index]?.settle(failure);
  }

  it("signs in at once and writes the refresh token first, the access token only after it", async () => {
    const tokens = await loadTokens();
    const { writes } = slowWrites();
    // Settles while the first write still waits (as on a keyring prompt).
    await tokens.storeLogin(LOGIN);
    expect(tokens.getAccessToken()).toBe("acc");
    expect(writes.map((write) => write.key)).toEqual(["halvoren_refresh_token"]);
    const saving = await import("./tokenSaving");
    expect(saving.getTokenSaveState()).toBe("saving");
    await settleWrite(writes, 0);
    await settleWrite(writes, 1);
    await tokens.tokenSavesSettled();
    expect(saving.getTokenSaveState()).toBe("saved");
    expect([...secrets]).toEqual([
      ["halvoren_refresh_token", "ref"],
      ["halvoren_access_token", "acc"],
    ]);
  });

  it("runs one write at a time, also when a refresh stores tokens during a sign-in's save", async () => {
    const tokens = await loadTokens();
    const { writes } = slowWrites();
    await tokens.storeLogin(LOGIN);
    void tokens.storeTokens({ access_token: "acc-2", refresh_token: "ref-2" });
    await settleWrite(writes, 0);
    await vi.waitFor(() => expect(writes).toHaveLength(2));
    // Still one open at a time.
    await Promise.resolve();
    expect(writes).toHaveLength(2);
    for (const index of [1, 2, 3]) await settleWrite(writes, index);
    await tokens.tokenSavesSettled();
    expect(writes.map((write) => `${write.key}=${write.value}`)).toEqual([
      "halvoren_refresh_token=ref",
      "halvoren_access_token=acc",
      "halvoren_refresh_token=ref-2",
      "halvoren_access_token=acc-2",
    ]);
  });

  it.each([
    // An older session's access token is in the store; what is left after the failed save.
    ["the refresh write is cancelled at the prompt", 0, ["halvoren_refresh_token"], { halvoren_access_token: "old" }],
    [
      "the access write fails",
      1,
      ["halvoren_refresh_token", "halvoren_access_token"],
      { halvoren_refresh_token: "ref" },
    ],
  ])("keeps the session for this run when %s", async (_name, failing, tried, left) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const tokens = await loadTokens();
    const saving = await import("./tokenSaving");
    const { writes } = slowWrites();
    secrets.set("halvoren_access_token", "old");
    await tokens.storeLogin(LOGIN);
    for (let index = 0; index < tried.length; index++) {
      await settleWrite(writes, index, index === failing ? "Prompt was dismissed" : undefined);
    }
    await tokens.tokenSavesSettled();
    expect(writes.map((write) => write.key)).toEqual(tried);
    expect(Object.fromEntries(secrets)).toEqual(left);
    expect(saving.getTokenSaveState()).toBe("failed");
    expect(tokens.getAccessToken()).toBe("acc");
  });

  it("gives up on a write that never answers, and the next write still runs", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const tokens = await loadTokens();
    const saving = await import("./tokenSaving");
    const { writes } = slowWrites();
    await tokens.storeLogin(LOGIN);
    await vi.advanceTimersByTimeAsync(saving.SECRET_STORE_LIMIT_MS);
    expect(saving.getTokenSaveState()).toBe("failed");
    // After a failure, a refresh does not prompt again by itself...
    void tokens.storeTokens({ access_token: "acc-2" });
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(1);
    // ...the user's retry does, and saves what is held now.
    const retried = tokens.retryTokenSave();
    await settleWrite(writes, 1);
    await settleWrite(writes, 2);
    await retried;
    expect(saving.getTokenSaveState()).toBe("saved");
    expect(secrets.get("halvoren_access_token")).toBe("acc-2");
    expect(secrets.get("halvoren_refresh_token")).toBe("ref");
  });

  it("holds back a save queued behind the one that fails, until the retry", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const tokens = await loadTokens();
    const { writes } = slowWrites();
    await tokens.storeLogin(LOGIN);
    // A refresh while the first prompt is still open.
    void tokens.storeTokens({ access_token: "acc-2", refresh_token: "ref-2" });
    await settleWrite(writes, 0, "Prompt was dismissed");
    await tokens.tokenSavesSettled();
    expect(writes).toHaveLength(1);
    expect(secrets.size).toBe(0);
  });

  it("removes the access token before the refresh token on sign-out", async () => {
    const tokens = await loadTokens();
    await tokens.storeLogin(LOGIN);
    await tokens.tokenSavesSettled();
    shell.calls.length = 0;
    await tokens.clearTokens();
    expect(shell.calls.map((call) => `${call.cmd} ${String(call.args.key)}`)).toEqual([
      "secure_delete halvoren_access_token",
      "secure_delete halvoren_refresh_token",
    ]);
  });
});
