// Storage URL signatures: HMAC-SHA-256 over the object path (transform
// segments left out, so a signature survives a change of rendition) followed
// by the expiry, which is always the next UTC midnight.
import { createHmac, timingSafeEqual } from "node:crypto";

/** A path segment that only says how to render the object (w_200,h_200,c_cover,...). */
export const TRANSFORM_SEGMENT = /^(?:[whcqf]_[^,/]+,?)+$/;

export function isTransformSegment(segment: string): boolean {
  return TRANSFORM_SEGMENT.test(segment);
}

/** The percent-encoded path (no leading "/") as it is signed: every transform segment left out. */
export function signedPath(encodedPath: string): string {
  return encodedPath
    .split("/")
    .filter((segment) => !isTransformSegment(segment))
    .join("/");
}

/** Unix seconds of the start of the next UTC day. */
export function nextUtcMidnight(now: Date): number {
  return Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate() + 1) / 1000;
}

export function storageSignature(key: string, path: string, exp: number): string {
  return createHmac("sha256", Buffer.from(key, "utf8")).update(`${path}${exp}`, "utf8").digest("base64url");
}

/** Signs an absolute storage URL the way the program does (public paths and signed URLs stay as they are). */
export function signStorageUrl(url: string, key: string, now = new Date()): string {
  const parsed = new URL(url);
  const path = parsed.pathname.replace(/^\//, "");
  if (path.startsWith("public/") || parsed.searchParams.has("sig")) return url;
  const exp = nextUtcMidnight(now);
  parsed.searchParams.set("sig", storageSignature(key, signedPath(path), exp));
  parsed.searchParams.set("exp", String(exp));
  return parsed.toString();
}

export type SignatureCheck = "ok" | "missing" | "expired" | "invalid";

/** Checks `sig` and `exp` of a request for the percent-encoded path (no leading "/"). */
export function checkStorageSignature(
  key: string,
  encodedPath: string,
  query: URLSearchParams,
  now = new Date(),
): SignatureCheck {
  const sig = query.get("sig");
  const expText = query.get("exp");
  if (sig === null || expText === null) return "missing";
  if (!/^\d{1,12}$/.test(expText)) return "invalid";
  const expected = Buffer.from(storageSignature(key, signedPath(encodedPath), Number(expText)), "utf8");
  const given = Buffer.from(sig, "utf8");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return "invalid";
  return Number(expText) <= now.getTime() / 1000 ? "expired" : "ok";
}
