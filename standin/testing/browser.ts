// A scripted browser for sign-in tests: follows redirects one by one with
// fetch, keeps cookies per host, and stops at the first address that is not
// on the auth server (the client's redirect target).
import { createHash, randomBytes } from "node:crypto";

export class ScriptedBrowser {
  private readonly cookies = new Map<string, Map<string, string>>();

  private cookieHeader(url: URL): string {
    return [...(this.cookies.get(url.host) ?? new Map<string, string>())]
      .map(([name, value]) => `${name}=${value}`)
      .join("; ");
  }

  private keepCookies(url: URL, response: Response): void {
    const jar = this.cookies.get(url.host) ?? new Map<string, string>();
    for (const line of response.headers.getSetCookie()) {
      const [pair = ""] = line.split(";");
      const eq = pair.indexOf("=");
      if (eq > 0) jar.set(pair.slice(0, eq).trim(), pair.slice(eq + 1).trim());
    }
    this.cookies.set(url.host, jar);
  }

  /** Opens the URL and follows redirects while they stay on its host; answers where they lead. */
  async open(start: string, maxHops = 20): Promise<string> {
    const host = new URL(start).host;
    let current = new URL(start);
    for (let hop = 0; hop < maxHops; hop++) {
      const response = await fetch(current, { redirect: "manual", headers: { cookie: this.cookieHeader(current) } });
      this.keepCookies(current, response);
      const location = response.headers.get("location");
      if (response.status < 300 || response.status >= 400 || location === null) {
        throw new Error(
          `sign-in stopped at ${current.pathname} with status ${response.status}: ${await response.text()}`,
        );
      }
      const next = new URL(location, current);
      if (next.host !== host || next.protocol !== current.protocol) return next.toString();
      current = next;
    }
    throw new Error("too many redirects");
  }
}

export interface PkcePair {
  verifier: string;
  challenge: string;
  state: string;
}

export function pkcePair(): PkcePair {
  const verifier = randomBytes(32).toString("base64url");
  return {
    verifier,
    challenge: createHash("sha256").update(verifier).digest("base64url"),
    state: randomBytes(16).toString("base64url"),
  };
}

export const SCOPE = "openid profile email offline_access";

/** The authorization URL the program builds, in the program's parameter order. */
export function authorizeUrl(authBase: string, redirectUri: string, pkce: PkcePair): string {
  const query = new URLSearchParams({
    client_id: "halvoren-desktop",
    redirect_uri: redirectUri,
    response_type: "code",
    scope: SCOPE,
    state: pkce.state,
    code_challenge: pkce.challenge,
    code_challenge_method: "S256",
  });
  return `${authBase}authorize?${query.toString()}`;
}

export function postForm(url: string, form: Record<string, string>): Promise<Response> {
  return fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams(form),
  });
}

export interface TokenAnswer {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  [key: string]: unknown;
}

/** Signs in through the browser flow and exchanges the code; answers the token answer. */
export async function signIn(
  authBase: string,
  redirectUri = "http://127.0.0.1:49152/oauth/callback",
): Promise<TokenAnswer> {
  const pkce = pkcePair();
  const callback = new URL(await new ScriptedBrowser().open(authorizeUrl(authBase, redirectUri, pkce)));
  const code = callback.searchParams.get("code");
  if (code === null) throw new Error(`no code in the callback: ${callback.search}`);
  const response = await postForm(`${authBase}oauth/token`, {
    grant_type: "authorization_code",
    code,
    redirect_uri: redirectUri,
    client_id: "halvoren-desktop",
    code_verifier: pkce.verifier,
  });
  if (!response.ok) throw new Error(`token exchange answered ${response.status}: ${await response.text()}`);
  return (await response.json()) as TokenAnswer;
}

export function jwtPayload(token: string): Record<string, unknown> {
  const [, payload = ""] = token.split(".");
  return JSON.parse(Buffer.from(payload, "base64url").toString("utf8")) as Record<string, unknown>;
}
