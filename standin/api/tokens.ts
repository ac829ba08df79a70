// Checks the auth server's JWT access tokens: RS256 signature against the
// auth server's published key set, issuer, audience and expiry. Tokens of a
// signed-out session are refused as well.
import { createPublicKey, verify as verifySignature } from "node:crypto";
import type { JsonWebKey, KeyObject } from "node:crypto";

export interface AccessClaims {
  sub: string;
  exp: number;
  jti: string;
}

export type TokenCheck = { ok: true; claims: AccessClaims } | { ok: false; reason: "invalid" | "expired" | "revoked" };

interface Jwk extends JsonWebKey {
  kid?: string;
}

function decodeSegment(segment: string): unknown {
  return JSON.parse(Buffer.from(segment, "base64url").toString("utf8"));
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export class AccessTokenVerifier {
  private readonly jwksUrl: string;
  private readonly issuer: string;
  private readonly audience: string;
  private keys = new Map<string, KeyObject>();
  private lastFetch = 0;
  /** jti -> expiry (s) of tokens whose session was signed out. */
  private readonly revoked = new Map<string, number>();

  constructor(options: { jwksUrl: string; issuer: string; audience: string }) {
    this.jwksUrl = options.jwksUrl;
    this.issuer = options.issuer;
    this.audience = options.audience;
  }

  private async refreshKeys(): Promise<void> {
    // A key set fetched within the last second is fresh enough; this keeps
    // a stream of tokens with unknown key ids from hammering the auth server.
    if (Date.now() - this.lastFetch < 1000) return;
    this.lastFetch = Date.now();
    const response = await fetch(this.jwksUrl);
    if (!response.ok) throw new Error(`key set fetch answered ${response.status}`);
    const body = (await response.json()) as { keys?: Jwk[] };
    const keys = new Map<string, KeyObject>();
    for (const jwk of body.keys ?? []) {
      if (typeof jwk.kid === "string" && jwk.kty === "RSA")
        keys.set(jwk.kid, createPublicKey({ key: jwk, format: "jwk" }));
    }
    this.keys = keys;
  }

  private async keyFor(kid: string): Promise<KeyObject | undefined> {
    if (!this.keys.has(kid)) await this.refreshKeys();
    return this.keys.get(kid);
  }

  async check(token: string | null | undefined): Promise<TokenCheck> {
    if (typeof token !== "string") return { ok: false, reason: "invalid" };
    const segments = token.split(".");
    if (segments.length !== 3) return { ok: false, reason: "invalid" };
    const [headerText, payloadText, signatureText] = segments as [string, string, string];
    let header: unknown;
    let payload: unknown;
    try {
      header = decodeSegment(headerText);
      payload = decodeSegment(payloadText);
    } catch {
      return { ok: false, reason: "invalid" };
    }
    if (!isRecord(header) || !isRecord(payload) || header.alg !== "RS256" || typeof header.kid !== "string") {
      return { ok: false, reason: "invalid" };
    }
    const key = await this.keyFor(header.kid);
    if (key === undefined) return { ok: false, reason: "invalid" };
    const signed = Buffer.from(`${headerText}.${payloadText}`);
    if (!verifySignature("sha256", signed, key, Buffer.from(signatureText, "base64url")))
      return { ok: false, reason: "invalid" };

    const audiences = Array.isArray(payload.aud) ? payload.aud : [payload.aud];
    if (payload.iss !== this.issuer || !audiences.includes(this.audience)) return { ok: false, reason: "invalid" };
    const { sub, exp, jti } = payload;
    if (typeof sub !== "string" || typeof exp !== "number" || typeof jti !== "string")
      return { ok: false, reason: "invalid" };
    if (exp <= Date.now() / 1000) return { ok: false, reason: "expired" };
    if (this.revoked.has(jti)) return { ok: false, reason: "revoked" };
    return { ok: true, claims: { sub, exp, jti } };
  }

  /** Refuses this token from now on (sign-out). */
  revoke(claims: AccessClaims): void {
    const now = Date.now() / 1000;
    for (const [jti, exp] of this.revoked) if (exp <= now) this.revoked.delete(jti);
    this.revoked.set(claims.jti, claims.exp);
  }
}
