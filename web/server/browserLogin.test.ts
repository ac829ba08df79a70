import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { shellFailure } from "../shell/core";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { serverConfig } from "./serverConfig";
import { MemoryStorage } from "./testing/memoryStorage";

type BrowserLogin = typeof import("./browserLogin");
type Tokens = typeof import("./tokens");

const USER = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test", nickname: "A" };
const PENDING_KEY = "halvoren_oauth_pending";

let session: MemoryStorage;
let uninstall: (() => void) | undefined;

beforeEach(() => {
  session = new MemoryStorage();
  vi.stubGlobal("sessionStorage", session);
  vi.stubGlobal("localStorage", new MemoryStorage());
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  uninstall?.();
  uninstall = undefined;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

/** The modules fresh, inside a fake shell when one is given (the shell is detected at load). */
async function load(shell?: FakeShell): Promise<{ login: BrowserLogin; tokens: Tokens }> {
  vi.resetModules();
  if (shell !== undefined) uninstall = installFakeShell(shell);
  const tokens = await import("./tokens");
  const login = await import("./browserLogin");
  return { login, tokens };
}

function listenerShell(port: number | "fail"): FakeShell {
  return new FakeShell().handle("oauth_listener_start", () => {
    if (port === "fail") shellFailure("address in use");
    return port;
  });
}

function pending(over: Partial<Record<string, unknown>> = {}): void {
  session.setItem(
    PENDING_KEY,
    JSON.stringify({
      state: "s1",
      verifier: "v1",
      redirectUri: "net.halvoren.desktop.app.client://oauth/callback",
      startedAt: Date.now(),
      ...over,
    }),
  );
}

describe("PKCE", () => {
  // RFC 7636, appendix B.
  const rfcOctets = [
    116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91,
    88, 5, 88, 83, 132, 141, 121,
  ];
  const rfcVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  const rfcChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

  it("encodes the example octets as the example verifier and derives its challenge", async () => {
    const { login } = await load();
    expect(login.base64UrlEncode(Uint8Array.from(rfcOctets))).toBe(rfcVerifier);
    await expect(login.codeChallengeFor(rfcVerifier)).resolves.toBe(rfcChallenge);
  });

  it.each([
    ["no bytes", [], ""],
    ["+ and / become - and _", [0xfb, 0xff, 0xbf], "-_-_"],
    ["one byte, padding dropped", [0xff], "_w"],
    ["two bytes, padding dropped", [0xff, 0xee], "_-4"],
  ])("base64url of %s", async (_name, bytes, expected) => {
    const { login } = await load();
    expect(login.base64UrlEncode(Uint8Array.from(bytes))).toBe(expected);
  });
});

describe("beginBrowserLogin", () => {
  it("stores the pending sign-in and answers the authorization URL in its fixed order", async () => {
    const { login } = await load(listenerShell(48213));
    const url = new URL(await login.beginBrowserLogin());
    const stored = login.readPendingLogin();
    expect(stored).not.toBeNull();
    if (stored === null) return;
    expect(stored.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(stored.state).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(stored.redirectUri).toBe("http://127.0.0.1:48213/oauth/callback");

    expect(`${url.origin}${url.pathname}`).toBe(`${serverConfig.authUrl}authorize`);
    expect([...url.searchParams]).toEqual([
      ["client_id", "halvoren-desktop"],
      ["redirect_uri", "http://127.0.0.1:48213/oauth/callback"],
      ["response_type", "code"],
      ["scope", "openid profile email offline_access"],
      ["state", stored.state],
      ["code_challenge", await login.codeChallengeFor(stored.verifier)],
      ["code_challenge_method", "S256"],
    ]);
    // Form encoding: spaces as "+", the redirect's ":" and "/" escaped.
    expect(url.search).toContain("scope=openid+profile+email+offline_access");
    expect(url.search).toContain("redirect_uri=http%3A%2F%2F127.0.0.1%3A48213%2Foauth%2Fcallback");
  });

  it("falls back to the custom scheme, with a warning, when the listener cannot start", async () => {
    const { login } = await load(listenerShell("fail"));
    const url = new URL(await login.beginBrowserLogin());
    expect(url.searchParams.get("redirect_uri")).toBe("net.halvoren.desktop.app.client://oauth/callback");
    expect(console.warn).toHaveBeenCalledWith(
      "loopback listener unavailable — falling back to custom scheme:",
      "address in use",
    );
  });

  it.each([
    ["a port of 0", 0],
    ["a text", "48213"],
    ["nothing", null],
  ])("treats a listener answering %s as unavailable", async (_name, answer) => {
    const shell = new FakeShell().handle("oauth_listener_start", () => answer);
    const { login } = await load(shell);
    await expect(login.resolveRedirectUri()).resolves.toBe("net.halvoren.desktop.app.client://oauth/callback");
  });

  it("hands the listener the page texts", async () => {
    const shell = listenerShell(40000);
    const { login } = await load(shell);
    const { initTranslator } = await import("../appearance/i18n");
    await initTranslator("en");
    await login.resolveRedirectUri();
    const page = shell.callsOf("oauth_listener_start")[0]?.args.page;
    expect(page).toEqual({
      title: "Signed in",
      body: "Return to the Halvoren app. This window closes by itself.",
      close_hint: expect.stringContaining("Ctrl+W") as unknown,
    });
  });

  it("uses the page's own origin outside the shell", async () => {
    vi.stubGlobal("location", { origin: "http://localhost:5173" });
    const { login } = await load();
    await expect(login.resolveRedirectUri()).resolves.toBe("http://localhost:5173/oauth/callback");
  });

  it("cancelling removes the pending sign-in and stops the listener, ignoring its failure", async () => {
    const shell = listenerShell(40000).handle("oauth_listener_stop", () => {
      shellFailure("not running");
    });
    const { login } = await load(shell);
    await login.beginBrowserLogin();
    await login.cancelBrowserLogin();
    expect(login.readPendingLogin()).toBeNull();
    expect(shell.callsOf("oauth_listener_stop")).toHaveLength(1);
  });
});

describe("pending sign-in and callback recognition", () => {
  it.each([
    ["absent", null],
    ["not JSON", "{"],
    ["missing the verifier", JSON.stringify({ state: "s", redirectUri: "x", startedAt: 1 })],
  ])("reads none when %s", async (_name, text) => {
    if (text !== null) session.setItem(PENDING_KEY, text);
    const { login } = await load();
    expect(login.readPendingLogin()).toBeNull();
  });

  it("keeps a sign-in for 600 s and voids (and removes) it after", async () => {
    const { login } = await load();
    const start = 1_800_000_000_000;
    pending({ startedAt: start });
    expect(login.readPendingLogin(start + 600_000)).not.toBeNull();
    expect(login.readPendingLogin(start + 601_000)).toBeNull();
    expect(session.getItem(PENDING_KEY)).toBeNull();
  });

  it.each([
    ["the custom scheme, with no sign-in open", "net.halvoren.desktop.app.client://oauth/callback?code=c", false, true],
    ["the pending loopback address", "http://127.0.0.1:4000/oauth/callback?code=c", true, true],
    ["a loopback address with no sign-in open", "http://127.0.0.1:4000/oauth/callback?code=c", false, false],
    ["an invite link", "halvoren://i/abc", true, false],
  ])("%s is a callback: %s", async (_name, url, open, expected) => {
    if (open) pending({ redirectUri: "http://127.0.0.1:4000/oauth/callback" });
    const { login } = await load();
    expect(login.isLoginCallbackUrl(url)).toBe(expected);
  });

  it.each([
    ["the pending state", "net.halvoren.desktop.app.client://oauth/callback?state=s1", true],
    ["another state", "net.halvoren.desktop.app.client://oauth/callback?state=s0", false],
    ["no state", "net.halvoren.desktop.app.client://oauth/callback", false],
    ["an unparsable URL", "::not a url", false],
  ])("state test with %s", async (_name, url, expected) => {
    pending();
    const { login } = await load();
    expect(login.callbackStateMatches(url)).toBe(expected);
  });
});

type Reply = { status: number; body?: unknown; html?: string } | "throw";

/** Answers the token and user requests from queues, recording what was sent. */
function fakeServers(token: Reply, me: Reply = { status: 200, body: USER }) {
  const calls: { url: string; init: RequestInit | undefined }[] = [];
  const answer = (reply: Reply): Promise<Response> => {
    if (reply === "throw") return Promise.reject(new TypeError("network down"));
    if (reply.html !== undefined) {
      return Promise.resolve(
        new Response(reply.html, { status: reply.status, headers: { "Content-Type": "text/html" } }),
      );
    }
    return Promise.resolve(Response.json(reply.body ?? {}, { status: reply.status }));
  };
  const fetcher = vi.fn((url: string, init?: RequestInit) => {
    calls.push({ url, init });
    return answer(url.endsWith("oauth/token") ? token : me);
  });
  return { calls, fetcher };
}

const CALLBACK = "net.halvoren.desktop.app.client://oauth/callback";
const TOKEN_OK: Reply = { status: 200, body: { access_token: "at", refresh_token: "rt", expires_in: 900 } };

describe("completeBrowserLogin", () => {
  it("exchanges the code with the pending verifier and fetches the user", async () => {
    pending({ verifier: "the-verifier" });
    const { login, tokens } = await load();
    const servers = fakeServers(TOKEN_OK);
    tokens.setTokenFetcher(servers.fetcher);

    const result = await login.completeBrowserLogin(`${CALLBACK}?code=a%26b&state=s1`);

    expect(result).toMatchObject({ access_token: "at", refresh_token: "rt", expires_in: 900, user: { id: USER.id } });
    const [exchange, me] = servers.calls;
    expect(exchange?.url).toBe(`${serverConfig.authUrl}oauth/token`);
    expect(new Headers(exchange?.init?.headers).get("Content-Type")).toBe("application/x-www-form-urlencoded");
    expect([...new URLSearchParams(exchange?.init?.body as string)]).toEqual([
      ["grant_type", "authorization_code"],
      ["code", "a&b"],
      ["redirect_uri", CALLBACK],
      ["client_id", "halvoren-desktop"],
      ["code_verifier", "the-verifier"],
    ]);
    expect(me?.url).toMatch(/\/api\/v1\/users\/me$/);
    expect(new Headers(me?.init?.headers).get("Authorization")).toBe("Bearer at");
    expect(login.readPendingLogin()).toBeNull();
  });

  it.each([
    [
      "a state that differs",
      `${CALLBACK}?code=c&state=other`,
      0,
      "state_mismatch",
      "로그인 요청이 만료되었거나 일치하지 않습니다. 다시 시도해 주세요.",
      true,
    ],
    [
      "an expired sign-in",
      `${CALLBACK}?code=c&state=s1`,
      601_000,
      "state_mismatch",
      "로그인 요청이 만료되었거나 일치하지 않습니다. 다시 시도해 주세요.",
      false,
    ],
    [
      "access_denied without description",
      `${CALLBACK}?error=access_denied&state=s1`,
      0,
      "access_denied",
      "로그인이 취소되었습니다.",
      false,
    ],
    [
      "an error with description",
      `${CALLBACK}?error=server_error&error_description=Down+today&state=s1`,
      0,
      "server_error",
      "Down today",
      false,
    ],
    ["no code", `${CALLBACK}?state=s1`, 0, "missing_code", "인가 코드가 없습니다.", false],
  ])("fails on %s", async (_name, url, age, code, message, pendingKept) => {
    pending({ startedAt: Date.now() - age });
    const { login, tokens } = await load();
    const servers = fakeServers(TOKEN_OK);
    tokens.setTokenFetcher(servers.fetcher);

    const failure = login.completeBrowserLogin(url);
    await expect(failure).rejects.toBeInstanceOf(login.LoginError);
    await expect(failure).rejects.toMatchObject({ code, message });
    expect(session.getItem(PENDING_KEY) !== null).toBe(pendingKept);
    expect(servers.calls).toHaveLength(0);
  });

  it("accepts one callback per sign-in", async () => {
    pending();
    const { login, tokens } = await load();
    tokens.setTokenFetcher(fakeServers(TOKEN_OK).fetcher);
    await login.completeBrowserLogin(`${CALLBACK}?code=c&state=s1`);
    await expect(login.completeBrowserLogin(`${CALLBACK}?code=c&state=s1`)).rejects.toMatchObject({
      code: "state_mismatch",
    });
  });

  it.each([
    [
      "an OAuth error body",
      { status: 400, body: { error: "invalid_grant", error_description: "Code used" } },
      "invalid_grant",
      "Code used",
    ],
    [
      "an error body without description",
      { status: 400, body: { error: "invalid_grant" } },
      "invalid_grant",
      "토큰 교환 실패 (400)",
    ],
    ["an HTML error page", { status: 502, html: "<html>Bad gateway</html>" }, "token_error", "토큰 교환 실패 (502)"],
    [
      "an HTML page with status 200",
      { status: 200, html: "<html>Log in to the Wi-Fi</html>" },
      "token_error",
      "토큰 교환 실패 (200)",
    ],
    [
      "an answer without an access token",
      { status: 200, body: { token_type: "Bearer" } },
      "token_error",
      "토큰 교환 실패 (200)",
    ],
  ] satisfies [string, Reply, string, string][])(
    "turns a token exchange answering %s into a LoginError",
    async (_name, reply, code, message) => {
      pending();
      const { login, tokens } = await load();
      tokens.setTokenFetcher(fakeServers(reply).fetcher);
      const failure = login.completeBrowserLogin(`${CALLBACK}?code=c&state=s1`);
      await expect(failure).rejects.toBeInstanceOf(login.LoginError);
      await expect(failure).rejects.toMatchObject({ code, message });
    },
  );

  it.each([
    ["a non-OK status", { status: 500 }, "사용자 정보를 가져오지 못했습니다 (500)"],
    ["an HTML page", { status: 200, html: "<html></html>" }, "사용자 정보를 가져오지 못했습니다 (200)"],
  ] satisfies [string, Reply, string][])(
    "fails with me_failed when the user fetch answers %s",
    async (_name, me, message) => {
      pending();
      const { login, tokens } = await load();
      tokens.setTokenFetcher(fakeServers(TOKEN_OK, me).fetcher);
      await expect(login.completeBrowserLogin(`${CALLBACK}?code=c&state=s1`)).rejects.toMatchObject({
        code: "me_failed",
        message,
      });
    },
  );

  it("passes a network failure through as it is", async () => {
    pending();
    const { login, tokens } = await load();
    tokens.setTokenFetcher(fakeServers("throw").fetcher);
    const failure = login.completeBrowserLogin(`${CALLBACK}?code=c&state=s1`);
    await expect(failure).rejects.toBeInstanceOf(TypeError);
  });
});
