// The object store's state and its pre-signed URLs. Upload URLs carry an
// HMAC over what they allow (method, key, expiry, upload id and part
// number), keyed with a secret made fresh for each run, so a URL cannot be
// stretched to another object, another part or a later time.
import { createHash, createHmac, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";
import { HttpError } from "../lib/http.ts";
import type { UploadedPart } from "../records.ts";

export interface StoredObject {
  bytes: Buffer;
  contentType: string;
  etag: string;
}

interface MultipartUpload {
  key: string;
  contentType: string;
  parts: Map<number, { bytes: Buffer; etag: string }>;
}

/** What a pre-signed URL allows. */
export type UploadGrant =
  | { mode: "single"; key: string }
  | { mode: "form"; key: string }
  | { mode: "part"; key: string; uploadId: string; partNumber: number };

export function etagOf(bytes: Buffer): string {
  return `"${createHash("md5").update(bytes).digest("hex")}"`;
}

/**
 * A failure or a delay the object store plays on matching PUTs, so tests can
 * see how an uploader copes with a flaky or slow store. An error status
 * answers without storing; `omitEtag` stores the bytes but leaves the ETag
 * header out, as a store whose CORS answers do not expose it looks to a page;
 * `delayMs` alone holds the answer that long and then answers as usual.
 */
export interface ObjectPutRule {
  /** Only PUTs whose object key (the decoded path without its leading "/") contains this text. */
  pathContains?: string;
  /** Only PUTs of this part of a multipart upload. */
  partNumber?: number;
  /** Answer this error status (400..599); 500 when neither this nor `omitEtag` is given. */
  status?: number;
  /** Store the bytes but answer without an ETag header. */
  omitEtag?: boolean;
  /** Hold the PUT this long (after its body arrived) before answering. */
  delayMs?: number;
  /** Apply to this many matching PUTs, then lapse. */
  times: number;
}

function sameEtag(a: string, b: string): boolean {
  return a.replace(/"/g, "") === b.replace(/"/g, "");
}

/** Whether a rule plays an error answer (not only a missing ETag or a delay). */
export function playsError(rule: ObjectPutRule): boolean {
  return rule.status !== undefined || (rule.omitEtag !== true && rule.delayMs === undefined);
}

export class ObjectStore {
  readonly objects = new Map<string, StoredObject>();
  private readonly uploads = new Map<string, MultipartUpload>();
  private readonly secret = randomBytes(32);
  private readonly putRules: { rule: ObjectPutRule; remaining: number }[] = [];
  /** Origin of the object store's HTTP server, set once it listens. */
  baseUrl = "";
  /** Whether answers carry CORS headers; off, a page's cross-origin PUT fails in the browser. */
  corsEnabled = true;

  /** Adds a failure rule; rules are tried in the order they were added. */
  failPuts(rule: ObjectPutRule): void {
    if (!Number.isInteger(rule.times) || rule.times < 1) throw new RangeError("times must be a positive integer");
    this.putRules.push({ rule: { ...rule }, remaining: rule.times });
  }

  clearPutRules(): void {
    this.putRules.length = 0;
  }

  /** The first live rule matching this PUT, counted as used; null when none matches. */
  takePutRule(grant: UploadGrant): ObjectPutRule | null {
    const entry = this.putRules.find(
      ({ rule, remaining }) =>
        remaining > 0 &&
        (rule.pathContains === undefined || grant.key.includes(rule.pathContains)) &&
        (rule.partNumber === undefined || (grant.mode === "part" && grant.partNumber === rule.partNumber)),
    );
    if (entry === undefined) return null;
    entry.remaining -= 1;
    if (entry.remaining === 0) this.putRules.splice(this.putRules.indexOf(entry), 1);
    return entry.rule;
  }

  put(key: string, bytes: Buffer, contentType: string): StoredObject {
    const object = { bytes, contentType, etag: etagOf(bytes) };
    this.objects.set(key, object);
    return object;
  }

  startMultipart(key: string, contentType: string): string {
    const uploadId = randomUUID();
    this.uploads.set(uploadId, { key, contentType, parts: new Map() });
    return uploadId;
  }

  putPart(uploadId: string, key: string, partNumber: number, bytes: Buffer): string {
    const upload = this.uploads.get(uploadId);
    if (upload === undefined || upload.key !== key) throw new HttpError(404, "NoSuchUpload", "no such upload");
    const etag = etagOf(bytes);
    upload.parts.set(partNumber, { bytes, etag });
    return etag;
  }

  /** Joins the listed parts, in the listed order, into the object. */
  completeMultipart(uploadId: string, key: string, parts: UploadedPart[]): StoredObject {
    const upload = this.uploads.get(uploadId);
    if (upload === undefined || upload.key !== key) throw new HttpError(404, "NoSuchUpload", "no such upload");
    if (parts.length === 0) throw new HttpError(400, "InvalidPart", "no parts listed");
    const chunks: Buffer[] = [];
    let previous = 0;
    for (const { part_number: number, etag } of parts) {
      if (number <= previous) throw new HttpError(400, "InvalidPartOrder", "parts must be listed in ascending order");
      previous = number;
      const part = upload.parts.get(number);
      if (part === undefined || !sameEtag(part.etag, etag))
        throw new HttpError(400, "InvalidPart", `part ${number} is missing or its ETag differs`);
      chunks.push(part.bytes);
    }
    this.uploads.delete(uploadId);
    return this.put(key, Buffer.concat(chunks), upload.contentType);
  }

  abortMultipart(uploadId: string): void {
    this.uploads.delete(uploadId);
  }

  hasUpload(uploadId: string): boolean {
    return this.uploads.has(uploadId);
  }

  private mac(grant: UploadGrant, expires: number): string {
    const scope = grant.mode === "part" ? `${grant.uploadId}:${grant.partNumber}` : "";
    return createHmac("sha256", this.secret)
      .update(`PUT\n${grant.mode}\n${grant.key}\n${scope}\n${expires}`)
      .digest("base64url");
  }

  /** A URL on this store that allows one kind of PUT until `expires` (Unix seconds). */
  presign(grant: UploadGrant, expires: number): string {
    const url = new URL(`${this.baseUrl}/${grant.key.split("/").map(encodeURIComponent).join("/")}`);
    url.searchParams.set("mode", grant.mode);
    if (grant.mode === "part") {
      url.searchParams.set("uploadId", grant.uploadId);
      url.searchParams.set("partNumber", String(grant.partNumber));
    }
    url.searchParams.set("expires", String(expires));
    url.searchParams.set("signature", this.mac(grant, expires));
    return url.toString();
  }

  /** The grant of a pre-signed request; throws 403 for a missing, wrong or expired signature. */
  verify(key: string, query: URLSearchParams, now = Date.now()): UploadGrant {
    const mode = query.get("mode");
    const expires = Number(query.get("expires"));
    const signature = query.get("signature") ?? "";
    let grant: UploadGrant;
    if (mode === "single" || mode === "form") {
      grant = { mode, key };
    } else if (mode === "part") {
      const partNumber = Number(query.get("partNumber"));
      if (!Number.isInteger(partNumber) || partNumber < 1) throw new HttpError(403, "AccessDenied", "bad part number");
      grant = { mode, key, uploadId: query.get("uploadId") ?? "", partNumber };
    } else {
      throw new HttpError(403, "AccessDenied", "not a pre-signed URL");
    }
    if (!Number.isInteger(expires)) throw new HttpError(403, "AccessDenied", "not a pre-signed URL");
    const expected = Buffer.from(this.mac(grant, expires));
    const given = Buffer.from(signature);
    if (given.length !== expected.length || !timingSafeEqual(given, expected))
      throw new HttpError(403, "SignatureDoesNotMatch", "signature does not match");
    if (expires * 1000 <= now) throw new HttpError(403, "AccessDenied", "request has expired");
    return grant;
  }
}
