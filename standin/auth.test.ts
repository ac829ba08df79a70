import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { authorizeUrl, jwtPayload, pkcePair, postForm, ScriptedBrowser, signIn } from "./testing/browser.ts";

let standins: Standins;

beforeAll(async () => {
  standins = await startStandins();
});
afterAll(() => standins.stop());

const tokenUrl = () => `${standins.urls.auth}oauth/token`;

function me(accessToken: string): Promise<Response> {
  return fetch(`${standins.urls.api}/api/v1/users/me`, { headers: { Authorization: `Bearer ${accessToken}` } });
}

function refreshAtAuth(refreshToken: string): Promise<Response> {
  return postForm(tokenUrl(), {
    grant_type: "refresh_token",
    refresh_token: refreshToken,
    client_id: "halvoren-desktop",
  });
}

function refreshAtApi(refreshToken: string): Promise<Response> {
  return fetch(`${standins.urls.api}/api/v1/auth/refresh`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ refresh_token: refreshToken }),
  });
}

describe("browser sign-in with PKCE", () => {
  it.each([
    ["a loopback port", "http://127.0.0.1:49152/oauth/callback"],
    ["another loopback port", "http://127.0.0.1:61234/oauth/callback"],
    ["the custom scheme", "net.halvoren.desktop.app.client://oauth/callback"],
  ])("signs the chosen user in through %s", async (_name, redirectUri) => {
    const pkce = pkcePair();
    const callback = new URL(await new ScriptedBrowser().open(authorizeUrl(standins.urls.auth, redirectUri, pkce)));
    expect(`${callback.protocol}//${callback.host}${callback.pathname}`).toBe(redirectUri);
    expect(callback.searchParams.get("state")).toBe(pkce.state);

    const response = await postForm(tokenUrl(), {
      grant_type: "authorization_code",
      code: callback.searchParams.get("code") ?? "",
      redirect_uri: redirectUri,
      client_id: "halvoren-desktop",
      code_verifier: pkce.verifier,
    });
    expect(response.status).toBe(200);
    const tokens = (await response.json()) as { access_token: string; refresh_token: string; expires_in: number };
    const claims = jwtPayload(tokens.access_token);
    expect(claims.sub).toBe(SEED.users.alice);
    expect(claims.exp).toBeGreaterThan(Date.now() / 1000);
    expect(tokens.refresh_token).toEqual(expect.any(String));
    expect(tokens.expires_in).toBe(3600);

    const user = (await (await me(tokens.access_token)).json()) as { id: string; settings?: unknown };
    expect(user.id).toBe(SEED.users.alice);
    expect(user.settings).toBeDefined();
  });

  it.each([
    ["a wrong code verifier", { code_verifier: "x".repeat(43) }],
    ["another redirect URI", { redirect_uri: "http://127.0.0.1:49153/oauth/callback" }],
    ["no code verifier", { code_verifier: "" }],
  ])("refuses the exchange with %s", async (_name, change) => {
    const redirectUri = "http://127.0.0.1:49152/oauth/callback";
    const pkce = pkcePair();
    const callback = new URL(await new ScriptedBrowser().open(authorizeUrl(standins.urls.auth, redirectUri, pkce)));
    const form: Record<string, string> = {
      grant_type: "authorization_code",
      code: callback.searchParams.get("code") ?? "",
      redirect_uri: redirectUri,
      client_id: "halvoren-desktop",
      code_verifier: pkce.verifier,
      ...change,
    };
    for (const [key, value] of Object.entries(form)) if (value === "") delete form[key];
    const response = await postForm(tokenUrl(), form);
    expect(response.status).toBe(400);
    expect(((await response.json()) as { error: string }).error).toMatch(/^invalid_(grant|request)$/);
  });

  it("spends a code only once", async () => {
    const redirectUri = "http://127.0.0.1:49152/oauth/callback";
    const pkce = pkcePair();
    const callback = new URL(await new ScriptedBrowser().open(authorizeUrl(standins.urls.auth, redirectUri, pkce)));
    const form = {
      grant_type: "authorization_code",
      code: callback.searchParams.get("code") ?? "",
      redirect_uri: redirectUri,
      client_id: "halvoren-desktop",
      code_verifier: pkce.verifier,
    };
    expect((await postForm(tokenUrl(), form)).status).toBe(200);
    expect((await postForm(tokenUrl(), form)).status).toBe(400);
  });

  it("requires PKCE", async () => {
    const redirectUri = "http://127.0.0.1:49152/oauth/callback";
    const url = new URL(authorizeUrl(standins.urls.auth, redirectUri, pkcePair()));
    url.searchParams.delete("code_challenge");
    url.searchParams.delete("code_challenge_method");
    const callback = new URL(await new ScriptedBrowser().open(url.toString()));
    expect(callback.searchParams.get("error")).toBe("invalid_request");
    expect(callback.searchParams.has("code")).toBe(false);
  });

  it("does not redirect to an unregistered address", async () => {
    const url = authorizeUrl(standins.urls.auth, "http://127.0.0.1:49152/elsewhere", pkcePair());
    await expect(new ScriptedBrowser().open(url)).rejects.toThrow(/status 400/);
  });

  it("answers access_denied while sign-ins are refused", async () => {
    standins.control.setSignInUser(null);
    try {
      const callback = new URL(
        await new ScriptedBrowser().open(
          authorizeUrl(standins.urls.auth, "http://127.0.0.1:49152/oauth/callback", pkcePair()),
        ),
      );
      expect(callback.searchParams.get("error")).toBe("access_denied");
    } finally {
      standins.control.setSignInUser(SEED.users.alice);
    }
  });

  it("signs in the user that the control API chose", async () => {
    standins.control.setSignInUser(SEED.users.bob);
    try {
      const tokens = await signIn(standins.urls.auth);
      expect(jwtPayload(tokens.access_token).sub).toBe(SEED.users.bob);
    } finally {
      standins.control.setSignInUser(SEED.users.alice);
    }
  });
});

describe("refresh tokens", () => {
  it.each([
    ["the auth server", refreshAtAuth, 400],
    ["the API server", refreshAtApi, 401],
  ])("rotate through %s, and a spent one is refused", async (_name, refresh, refusedStatus) => {
    const first = await signIn(standins.urls.auth);
    const response = await refresh(first.refresh_token);
    expect(response.status).toBe(200);
    const second = (await response.json()) as { access_token: string; refresh_token: string; user?: { id: string } };
    expect(second.refresh_token).not.toBe(first.refresh_token);
    expect((await me(second.access_token)).status).toBe(200);

    expect((await refresh(first.refresh_token)).status).toBe(refusedStatus);
  });

  it("the API path answers the user with the new tokens", async () => {
    const first = await signIn(standins.urls.auth);
    const answer = (await (await refreshAtApi(first.refresh_token)).json()) as {
      user: { id: string };
      expires_in: number;
    };
    expect(answer.user.id).toBe(SEED.users.alice);
    expect(answer.expires_in).toBe(3600);
  });

  it("a revoked refresh token is refused", async () => {
    const tokens = await signIn(standins.urls.auth);
    const revoked = await postForm(`${standins.urls.auth}revoke`, {
      token: tokens.refresh_token,
      token_type_hint: "refresh_token",
      client_id: "halvoren-desktop",
    });
    expect(revoked.status).toBe(200);
    expect((await refreshAtAuth(tokens.refresh_token)).status).toBe(400);
  });
});

describe("API session endpoints", () => {
  it("refuses users/me without a valid token", async () => {
    const tokens = await signIn(standins.urls.auth);
    const [head, payload, signature = ""] = tokens.access_token.split(".");
    const tampered = `${head}.${payload}.${signature.slice(0, -4)}AAAA`;
    for (const token of ["", "not-a-jwt", tampered]) expect((await me(token)).status).toBe(401);
  });

  it("logout makes the access token useless", async () => {
    const tokens = await signIn(standins.urls.auth);
    const logout = await fetch(`${standins.urls.api}/api/v1/auth/logout`, {
      method: "POST",
      headers: { Authorization: `Bearer ${tokens.access_token}` },
    });
    expect(logout.status).toBe(200);
    expect((await me(tokens.access_token)).status).toBe(401);
  });

  it("answers the desktop release", async () => {
    standins.control.setRelease({ min_version: "1.0.10" });
    const answer = (await (await fetch(`${standins.urls.api}/api/v1/version/desktop`)).json()) as {
      release: Record<string, string>;
    };
    expect(answer.release.min_version).toBe("1.0.10");
    expect(answer.release.version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(answer.release.update_url).toMatch(/\/download$/);
  });
});
