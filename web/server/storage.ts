// Storage URLs and uploads. Media is never fetched by its bare path: the URL
// names a rendition (a transform segment after the access area) and private
// URLs carry a signature valid until the next UTC midnight, so every URL
// signed on one day is identical and stays in the image cache. Uploads go
// to targets the API server hands out on the object store.
import { open as openFile, type FileHandle } from "../shell/fs";
import { appFetch, uploadFetch } from "./appFetch";
import { base64UrlEncode, hmacSha256 } from "./hmacSha256";
import { authorizedFetch, jsonInit } from "./rest";
import { serverConfig, storageSigningKey } from "./serverConfig";

export type Fit = "cover" | "contain" | "fill" | "inside" | "outside";
export type ImageFormat = "webp" | "jpg" | "png" | "avif";

const TRANSFORM_KEYS: ReadonlySet<string> = new Set(["w", "h", "c", "q", "f"]);

/**
 * Whether a path segment is a transform segment: pieces of one of the
 * letters w, h, c, q, f, an underscore and a value without "," or "/",
 * separated by commas, with an optional trailing comma. One pass over the
 * text: crafted file names cannot make it slow.
 */
export function TRANSFORM_SEGMENT(segment: string): boolean {
  if (segment === "" || segment.includes("/")) return false;
  const body = segment.endsWith(",") ? segment.slice(0, -1) : segment;
  return body
    .split(",")
    .every((piece) => piece.length >= 3 && TRANSFORM_KEYS.has(piece.charAt(0)) && piece.charAt(1) === "_");
}

interface Transform {
  width?: number;
  height?: number;
  fit?: string;
  quality?: number;
  format?: string;
}

function transformString(t: Transform, zeroIsSet: boolean): string | null {
  const set = (value: number | string | undefined): value is number | string =>
    value !== undefined && value !== "" && (zeroIsSet || value !== 0);
  const pieces: string[] = [];
  if (set(t.width)) pieces.push(`w_${t.width}`);
  if (set(t.height)) pieces.push(`h_${t.height}`);
  if (set(t.fit)) pieces.push(`c_${t.fit}`);
  if (set(t.quality)) pieces.push(`q_${t.quality}`);
  if (set(t.format)) pieces.push(`f_${t.format}`);
  return pieces.length === 0 ? null : pieces.join(",");
}

function hostOf(url: string): string | null {
  try {
    return new URL(url).host;
  } catch {
    return null;
  }
}

function hostsDiffer(url: string, base: string): boolean {
  const host = hostOf(url);
  const baseHost = hostOf(base);
  return host !== null && baseHost !== null && host !== "" && baseHost !== "" && host !== baseHost;
}

export class MediaUrl {
  private static defaultBase: string | null = null;
  private readonly t: Transform = {};

  private constructor(readonly originalUrl: string) {}

  static setDefaultBase(base: string | null): void {
    MediaUrl.defaultBase = base;
  }

  static toAbsolute(url: string): string {
    if (url === "" || /^(https?|data|blob):/i.test(url)) return url;
    const base = MediaUrl.defaultBase;
    if (base === null) return url;
    return `${base.replace(/\/+$/, "")}/${url.replace(/^\/+/, "")}`;
  }

  static wrap(url: string): MediaUrl {
    return new MediaUrl(MediaUrl.toAbsolute(url));
  }

  static stripTransformSegments(segments: readonly string[]): { access: string; rest: string[] } {
    return { access: segments[0] ?? "", rest: segments.slice(1).filter((segment) => !TRANSFORM_SEGMENT(segment)) };
  }

  width(n: number): this {
    this.t.width = n;
    return this;
  }
  height(n: number): this {
    this.t.height = n;
    return this;
  }
  size(w: number, h: number): this {
    return this.width(w).height(h);
  }
  square(n: number): this {
    return this.size(n, n);
  }
  fit(value: Fit): this {
    this.t.fit = value;
    return this;
  }
  cover(): this {
    return this.fit("cover");
  }
  contain(): this {
    return this.fit("contain");
  }
  fill(): this {
    return this.fit("fill");
  }
  inside(): this {
    return this.fit("inside");
  }
  outside(): this {
    return this.fit("outside");
  }
  quality(n: number): this {
    this.t.quality = n;
    return this;
  }
  format(value: ImageFormat): this {
    this.t.format = value;
    return this;
  }
  webp(): this {
    return this.format("webp");
  }
  jpeg(): this {
    return this.format("jpg");
  }
  png(): this {
    return this.format("png");
  }
  avif(): this {
    return this.format("avif");
  }
  thumbnail(size = 200, q = 80): this {
    return this.square(size).cover().quality(q).webp();
  }
  listThumbnail(w = 400, q = 80): this {
    return this.width(w).cover().quality(q).webp();
  }
  detail(w = 800, q = 85): this {
    return this.width(w).quality(q).webp();
  }
  fullscreen(w = 1600, q = 90): this {
    return this.width(w).quality(q).webp();
  }

  buildTransformString(): string | null {
    return transformString(this.t, true);
  }

  isExternalUrl(): boolean {
    const base = MediaUrl.defaultBase;
    return base !== null && hostsDiffer(this.originalUrl, base);
  }

  getUrl(): string {
    const transform = this.buildTransformString();
    if (transform === null || this.isExternalUrl()) return this.originalUrl;
    let url: URL;
    try {
      url = new URL(this.originalUrl);
    } catch {
      return this.originalUrl;
    }
    const { access, rest } = MediaUrl.stripTransformSegments(url.pathname.replace(/^\//, "").split("/"));
    url.pathname = `/${access}/${transform}/${rest.join("/")}`;
    return url.toString();
  }
}

/** Seconds since 1970 of the next UTC midnight after `nowMs`. */
export function nextUtcMidnight(nowMs: number): number {
  const now = new Date(nowMs);
  return Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate() + 1) / 1000;
}

export interface StorageUrlOptions {
  width?: number;
  height?: number;
  fit?: Fit;
  quality?: number;
  format?: ImageFormat;
}

export class StorageClient {
  private static instance: StorageClient | null = null;
  private baseUrl: string | null = null;
  private signSecret: string | null = null;
  /** Test seam: the clock of the signatures. */
  now: () => number = () => Date.now();

  static client(): StorageClient {
    StorageClient.instance ??= new StorageClient();
    return StorageClient.instance;
  }

  initialize(baseUrl: string, options: { signSecret?: string | null } = {}): void {
    this.baseUrl = baseUrl.endsWith("/") ? baseUrl.slice(0, -1) : baseUrl;
    this.signSecret = options.signSecret === undefined || options.signSecret === "" ? null : options.signSecret;
    MediaUrl.setDefaultBase(this.baseUrl);
  }

  ensureInitialized(): string {
    if (this.baseUrl === null)
      throw new Error("StorageClient: call initialize(baseUrl) with the storage server's URL first");
    return this.baseUrl;
  }

  /**
   * The URL with `sig` and `exp`. Only URLs on the storage server itself are
   * signed: a signature is a credential for that server and never leaves it.
   */
  signUrl(url: string): string {
    if (this.signSecret === null || url === "" || this.baseUrl === null) return url;
    let parsed: URL;
    let base: URL;
    try {
      parsed = new URL(url);
      base = new URL(this.baseUrl);
    } catch {
      return url;
    }
    if (parsed.origin !== base.origin) return url;
    const path = parsed.pathname.replace(/^\//, "");
    if (path.startsWith("public/") || parsed.searchParams.has("sig")) return url;
    const signedPath = path
      .split("/")
      .filter((segment) => !TRANSFORM_SEGMENT(segment))
      .join("/");
    const exp = nextUtcMidnight(this.now());
    const encoder = new TextEncoder();
    const sig = base64UrlEncode(hmacSha256(encoder.encode(this.signSecret), encoder.encode(`${signedPath}${exp}`)));
    parsed.searchParams.set("sig", sig);
    parsed.searchParams.set("exp", String(exp));
    return parsed.toString();
  }

  appendAuth(url: string): string {
    return this.signUrl(url);
  }

  /** `baseUrl` + "/" + the storage path, each path segment percent-encoded. */
  getUrl(path: string, options?: StorageUrlOptions): string {
    const base = this.ensureInitialized();
    const segments = path
      .replace(/^\/+/, "")
      .split("/")
      .map((segment) => encodeURIComponent(segment));
    const transform = options === undefined ? null : transformString(options, false);
    if (transform !== null) segments.splice(1, 0, transform);
    return `${base}/${segments.join("/")}`;
  }

  isExternalUrl(url: string): boolean {
    return this.baseUrl !== null && hostsDiffer(url, this.baseUrl);
  }

  private rendition(url: string, shape: (media: MediaUrl) => MediaUrl): string {
    if (this.isExternalUrl(url)) return url;
    return this.signUrl(shape(MediaUrl.wrap(url)).getUrl());
  }

  getThumbnailUrl(url: string, size = 200): string {
    return this.rendition(url, (media) => media.thumbnail(size));
  }

  getListThumbnailUrl(url: string, size = 400): string {
    return this.rendition(url, (media) => media.listThumbnail(size));
  }

  getDetailUrl(url: string, w = 800, q = 85): string {
    return this.rendition(url, (media) => media.detail(w, q));
  }

  getFullscreenUrl(url: string, w = 1600): string {
    return this.rendition(url, (media) => media.fullscreen(w));
  }
}

/** Sets up the page's client with this build's storage server and signing key. */
export function initStorageClient(): StorageClient {
  const storage = StorageClient.client();
  storage.initialize(serverConfig.storageUrl, { signSecret: storageSigningKey() });
  return storage;
}

// ---------------------------------------------------------------------------
// Uploads

export interface UploadTicket {
  upload_url: string;
  file_path: string;
}

export interface DirectUploadPart {
  part_number: number;
  url: string;
  size: number;
}

export interface DirectUploadTicket {
  mode: string;
  upload_url: string;
  content_type: string;
  file_path: string;
  upload_id?: string;
  parts?: DirectUploadPart[];
}

export interface UploadedPart {
  part_number: number;
  etag: string;
}

export type PresignType = "avatar" | "background" | "board" | "open_chat_avatar" | "open_chat_room";

/** The error texts of one caller of the pre-signed upload. */
export interface PresignTexts {
  presignFailed(status: number, body: string): string;
  authExpired: string;
  uploadFailed(status: number, body: string): string;
}

/** Profile and channel pictures, chat backgrounds, open-chat pictures and photos. */
export const PICTURE_UPLOAD_TEXTS: PresignTexts = {
  presignFailed: (status) => `presign ${status}`,
  authExpired: "auth expired",
  uploadFailed: (status) => `upload ${status}`,
};

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

async function readJson(response: Response): Promise<unknown> {
  try {
    return JSON.parse(await response.text());
  } catch {
    return null;
  }
}

async function bodyText(response: Response): Promise<string> {
  return response.text().catch(() => "");
}

const api = (path: string) => `${serverConfig.apiUrl}/api/v1/files/${path}`;

export interface StoredUpload {
  path: string;
  width?: number;
  height?: number;
}

/**
 * Pre-signed upload: ask for a target, PUT the file there as the form field
 * "file". A local file is read range by range into the form's blob, never
 * in one shell call.
 */
export async function presignedUpload(
  source: UploadSource,
  filename: string,
  request: { channelId?: string; type?: PresignType },
  texts: PresignTexts = PICTURE_UPLOAD_TEXTS,
): Promise<StoredUpload> {
  const body: Record<string, string> = { filename };
  if (request.channelId !== undefined) body.channel_id = request.channelId;
  if (request.type !== undefined) body.type = request.type;
  const presign = await authorizedFetch(api("presign"), jsonInit(body), { authExpiredText: texts.authExpired });
  if (!presign.ok) throw new Error(texts.presignFailed(presign.status, await bodyText(presign)));
  const ticket = await readJson(presign);
  if (!isObject(ticket) || typeof ticket.upload_url !== "string")
    throw new Error(texts.presignFailed(presign.status, ""));
  const filePath = typeof ticket.file_path === "string" ? ticket.file_path : "";

  const file = source instanceof Blob ? source : await readWholeByRanges(source);
  const form = new FormData();
  form.append("file", file, filename);
  const upload = await appFetch(ticket.upload_url, objectStorePut({ body: form }));
  if (!upload.ok) throw new Error(texts.uploadFailed(upload.status, await bodyText(upload)));
  const answer = await readJson(upload);
  const data = isObject(answer) && isObject(answer.data) ? answer.data : {};
  const stored: StoredUpload = { path: typeof data.path === "string" && data.path !== "" ? data.path : filePath };
  if (typeof data.width === "number") stored.width = data.width;
  if (typeof data.height === "number") stored.height = data.height;
  return stored;
}

/** A local file, known by its path, size and type; its bytes stay on disk until sent. */
export interface LocalFileSource {
  path: string;
  size: number;
  type: string;
}

/** Upload bytes: an in-memory file, or a local file read part by part. */
export type UploadSource = Blob | LocalFileSource;

/** Holds an upload at its next step while paused (see `UploadGate`). */
export interface UploadWaiter {
  wait(): Promise<void>;
}

/**
 * Waits on the gate, but no longer than until the signal fires: a cancel
 * confirmed while paused must not need a resume to take effect.
 */
export function passGate(gate: UploadWaiter | undefined, signal: AbortSignal | undefined): Promise<void> {
  if (gate === undefined) return Promise.resolve();
  if (signal === undefined) return gate.wait();
  if (signal.aborted) return Promise.resolve();
  return new Promise<void>((resolve) => {
    const done = () => {
      signal.removeEventListener("abort", done);
      resolve();
    };
    signal.addEventListener("abort", done);
    void gate.wait().then(done);
  });
}

/** Largest single read through the shell; bigger ranges take several. */
const READ_CHUNK_BYTES = 4 * 1024 * 1024;

/** Reads byte ranges of a source; `close` lets go of an opened file. */
interface RangeReader {
  read(offset: number, length: number): Promise<Uint8Array<ArrayBuffer>>;
  close(): Promise<void>;
}

function blobReader(blob: Blob): RangeReader {
  return {
    read: async (offset, length) => new Uint8Array(await blob.slice(offset, offset + length).arrayBuffer()),
    close: () => Promise.resolve(),
  };
}

/** Ranges of a local file, read in order; a short read can only mean the end of the file. */
function fileReader(handle: FileHandle): RangeReader {
  let position = 0;
  return {
    read: async (offset, length) => {
      if (offset !== position) position = await handle.seek(offset, "start");
      const out = new Uint8Array(length);
      let filled = 0;
      while (filled < length) {
        const chunk = await handle.read(Math.min(READ_CHUNK_BYTES, length - filled));
        if (chunk.byteLength === 0) break;
        out.set(chunk, filled);
        filled += chunk.byteLength;
      }
      position = offset + filled;
      return filled === length ? out : out.slice(0, filled);
    },
    close: () => handle.close(),
  };
}

async function openReader(source: UploadSource): Promise<RangeReader> {
  return source instanceof Blob ? blobReader(source) : fileReader(await openFile(source.path, { read: true }));
}

async function closeReader(reader: RangeReader): Promise<void> {
  await reader.close().catch((error: unknown) => {
    console.warn("[Upload] closing the file failed:", error);
  });
}

/** A local file as a blob, read range by range (pictures small enough for one form). */
async function readWholeByRanges(source: LocalFileSource): Promise<Blob> {
  const reader = await openReader(source);
  try {
    const pieces: Uint8Array<ArrayBuffer>[] = [];
    for (let offset = 0; offset < source.size; offset += READ_CHUNK_BYTES) {
      const piece = await reader.read(offset, Math.min(READ_CHUNK_BYTES, source.size - offset));
      pieces.push(piece);
      if (piece.byteLength === 0) break;
    }
    return new Blob(pieces, { type: source.type });
  } finally {
    await closeReader(reader);
  }
}

/**
 * A PUT to an object-store URL. The URL's signature is the whole grant; a
 * bearer token would leak to a third party and real stores refuse a request
 * that carries both, so any Authorization header is dropped.
 */
export function objectStorePut(init: RequestInit): RequestInit {
  const headers = new Headers(init.headers);
  headers.delete("Authorization");
  return { ...init, method: "PUT", headers };
}

export interface DirectUploadOptions {
  filename: string;
  channelId: string;
  signal?: AbortSignal;
  /** Bytes done / file size, after each part. */
  onProgress?: (fraction: number) => void;
  /**
   * Called with a multipart upload's identity, so it can be aborted even
   * after a restart; with null once it was completed or aborted.
   */
  onMultipart?: (ref: { filePath: string; uploadId: string } | null) => void;
  /** The error text when the refresh after a 401 yields nothing. */
  authExpiredText: string;
  /** Paused, it holds the upload before each part, the single PUT and the completion. */
  gate?: UploadWaiter;
  /** Test seam: waiting between part attempts. */
  sleep?: (ms: number) => Promise<void>;
}

const PART_ATTEMPTS = 3;
const PART_RETRY_WAITS_MS = [1000, 2000];

function isAborted(signal: AbortSignal | undefined): boolean {
  return signal?.aborted === true;
}

function cancelled(): DOMException {
  return new DOMException("Upload cancelled", "AbortError");
}

function readTicket(raw: unknown): DirectUploadTicket | null {
  if (!isObject(raw) || typeof raw.file_path !== "string") return null;
  const ticket: DirectUploadTicket = {
    mode: typeof raw.mode === "string" ? raw.mode : "",
    upload_url: typeof raw.upload_url === "string" ? raw.upload_url : "",
    content_type: typeof raw.content_type === "string" ? raw.content_type : "",
    file_path: raw.file_path,
  };
  if (typeof raw.upload_id === "string") ticket.upload_id = raw.upload_id;
  if (Array.isArray(raw.parts)) {
    const parts: readonly unknown[] = raw.parts;
    ticket.parts = parts.filter(isObject).map((part) => ({
      part_number: typeof part.part_number === "number" ? part.part_number : 0,
      url: typeof part.url === "string" ? part.url : "",
      size: typeof part.size === "number" ? part.size : -1,
    }));
  }
  return ticket;
}

/**
 * The direct upload of a chat file: single PUT or multipart with ETags. A
 * local file is read one part at a time, when that part is sent.
 */
export async function directUpload(
  file: UploadSource,
  options: DirectUploadOptions,
): Promise<{ path: string; mimeType: string }> {
  const { signal, gate } = options;
  const sleep = options.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  const post = async (path: string, body: object): Promise<Response> => {
    const response = await authorizedFetch(api(path), jsonInit(body, signal === undefined ? {} : { signal }), {
      authExpiredText: options.authExpiredText,
    });
    if (!response.ok) {
      const step = path.split("/").at(-1) ?? path;
      throw new Error(`${step} failed: ${response.status} ${await bodyText(response)}`);
    }
    return response;
  };

  const contentType = file.type === "" ? "application/octet-stream" : file.type;
  if (isAborted(signal)) throw cancelled();
  const presign = await post("presign/direct", {
    filename: options.filename,
    channel_id: options.channelId,
    content_type: contentType,
    size: file.size,
  });
  const ticket = readTicket(await readJson(presign));
  if (ticket === null) throw new Error(`direct failed: ${presign.status} unreadable ticket`);
  const multipart = ticket.mode === "multipart";
  if (multipart && ticket.upload_id !== undefined) {
    options.onMultipart?.({ filePath: ticket.file_path, uploadId: ticket.upload_id });
  }

  const abortUpload = async () => {
    if (!multipart || ticket.upload_id === undefined) return;
    try {
      // The abort must reach the server even when the caller's signal has fired.
      const response = await authorizedFetch(
        api("upload/direct/abort"),
        jsonInit({ file_path: ticket.file_path, upload_id: ticket.upload_id }),
        {
          authExpiredText: options.authExpiredText,
        },
      );
      if (!response.ok) throw new Error(`abort failed: ${response.status} ${await bodyText(response)}`);
      // Kept after a failed abort, so that it can be tried again later.
      options.onMultipart?.(null);
    } catch (error) {
      console.warn("[Upload] abort failed:", error);
    }
  };
  const ensureNotCancelled = () => {
    if (isAborted(signal)) throw cancelled();
  };
  const checkpoint = async () => {
    await passGate(gate, signal);
    ensureNotCancelled();
  };

  let reader: RangeReader | null = null;
  try {
    reader = await openReader(file);
    const complete: Record<string, unknown> = { file_path: ticket.file_path };
    if (multipart) {
      const parts = ticket.parts ?? [];
      const total = parts.reduce((sum, part) => sum + part.size, 0);
      if (parts.some((part) => part.size < 0) || total !== file.size) {
        throw new Error(`multipart parts add up to ${total} bytes, the file has ${file.size}`);
      }
      const uploaded: UploadedPart[] = [];
      let offset = 0;
      for (const part of parts) {
        await checkpoint();
        const bytes = await reader.read(offset, part.size);
        if (bytes.byteLength !== part.size) {
          throw new Error(`Part ${part.part_number}: read ${bytes.byteLength} of ${part.size} bytes`);
        }
        uploaded.push({ part_number: part.part_number, etag: await putPart(part, bytes, signal, sleep) });
        offset += part.size;
        options.onProgress?.(file.size === 0 ? 1 : offset / file.size);
      }
      complete.upload_id = ticket.upload_id;
      complete.parts = uploaded;
    } else {
      await checkpoint();
      // Below the server's multipart threshold: the file fits one request.
      const body = file instanceof Blob ? file : await reader.read(0, file.size);
      const init = objectStorePut({ headers: { "Content-Type": ticket.content_type }, body });
      if (signal !== undefined) init.signal = signal;
      const put = await uploadFetch(ticket.upload_url, init);
      if (!put.ok) throw new Error(`Upload failed: ${put.status}`);
      options.onProgress?.(1);
    }
    await checkpoint();
    const done = await readJson(await post("upload/direct/complete", complete));
    if (multipart) options.onMultipart?.(null);
    const answer = isObject(done) ? done : {};
    return {
      path: typeof answer.path === "string" && answer.path !== "" ? answer.path : ticket.file_path,
      mimeType: typeof answer.mimeType === "string" && answer.mimeType !== "" ? answer.mimeType : file.type,
    };
  } catch (error) {
    await abortUpload();
    if (isAborted(signal)) throw cancelled();
    throw error;
  } finally {
    if (reader !== null) await closeReader(reader);
  }
}

async function putPart(
  part: DirectUploadPart,
  bytes: Uint8Array<ArrayBuffer>,
  signal: AbortSignal | undefined,
  sleep: (ms: number) => Promise<void>,
): Promise<string> {
  let lastError: unknown = null;
  for (let attempt = 1; attempt <= PART_ATTEMPTS; attempt += 1) {
    try {
      const init = objectStorePut({ body: bytes });
      if (signal !== undefined) init.signal = signal;
      const response = await uploadFetch(part.url, init);
      if (!response.ok) throw new Error(`Part ${part.part_number} failed: ${response.status}`);
      const etag = response.headers.get("ETag");
      if (etag === null || etag === "") throw new Error(`Part ${part.part_number}: no ETag (CORS expose?)`);
      return etag;
    } catch (error) {
      if (isAborted(signal)) throw error;
      lastError = error;
      console.warn(`[Upload] part ${part.part_number} failed (attempt ${attempt}/${PART_ATTEMPTS}):`, error);
      const wait = PART_RETRY_WAITS_MS[attempt - 1];
      if (attempt < PART_ATTEMPTS && wait !== undefined) await sleep(wait);
    }
  }
  throw lastError;
}
