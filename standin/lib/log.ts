// The record of every call the stand-ins receive, readable by tests through
// the control API. Tokens, codes and signatures are never written whole: a
// masked value keeps its first four characters and its length, enough to tell
// two tokens apart in a failing test without handing either of them out.

export type ServerName = "auth" | "api" | "ws" | "storage" | "objects" | "site" | "control";

export interface LogEntry {
  seq: number;
  /** ISO time of the entry. */
  at: string;
  server: ServerName;
  /** "http" for a request, "rpc" for a method call, "push" for a push sent, "socket" for socket events. */
  kind: "http" | "rpc" | "push" | "socket" | "frame";
  /** HTTP method or RPC method name, push type, socket event. */
  name: string;
  /** HTTP path with masked query, when there is one. */
  path?: string;
  /** HTTP status, or the RPC error code (0 = answered with a result). */
  status?: number;
  /** Masked details: parameters, ids, close codes. */
  detail?: Record<string, unknown>;
}

const SECRET_KEYS = new Set([
  "token",
  "access_token",
  "refresh_token",
  "id_token",
  "code",
  "code_verifier",
  "device_code",
  "client_secret",
  "password",
  "current_password",
  "new_password",
  "sig",
  "signature",
  "authorization",
  "x-signature",
]);

export function isSecretKey(key: string): boolean {
  return SECRET_KEYS.has(key.toLowerCase());
}

export function maskSecret(value: string): string {
  const head = value.length > 12 ? value.slice(0, 4) : "";
  return `${head}…(${value.length})`;
}

/** A copy of a JSON-like value with every secret-named member masked, at any depth. */
export function maskFields(value: unknown, depth = 0): unknown {
  if (depth > 8) return "…";
  if (Array.isArray(value)) return value.map((item) => maskFields(item, depth + 1));
  if (typeof value !== "object" || value === null) return value;
  const out: Record<string, unknown> = {};
  for (const [key, member] of Object.entries(value)) {
    out[key] = isSecretKey(key) && typeof member === "string" ? maskSecret(member) : maskFields(member, depth + 1);
  }
  return out;
}

/** The path and query of a URL with secret-named query values masked. */
export function maskUrl(pathAndQuery: string): string {
  const url = new URL(pathAndQuery, "http://127.0.0.1");
  const pieces: string[] = [];
  for (const [key, value] of url.searchParams) {
    pieces.push(`${encodeURIComponent(key)}=${isSecretKey(key) ? maskSecret(value) : encodeURIComponent(value)}`);
  }
  return pieces.length === 0 ? url.pathname : `${url.pathname}?${pieces.join("&")}`;
}

export interface CallLogOptions {
  /** Called with each entry as it is added (the start script prints them). */
  onEntry?: (entry: LogEntry) => void;
  /** Entries kept; older ones are dropped first. */
  capacity?: number;
}

export class CallLog {
  private readonly entries: LogEntry[] = [];
  private nextSeq = 1;
  private readonly capacity: number;
  private readonly onEntry: ((entry: LogEntry) => void) | undefined;

  constructor(options: CallLogOptions = {}) {
    this.capacity = options.capacity ?? 10_000;
    this.onEntry = options.onEntry;
  }

  /** Adds an entry; `detail` is masked here, so callers cannot forget it. */
  add(entry: Omit<LogEntry, "seq" | "at">): void {
    const full: LogEntry = { seq: this.nextSeq++, at: new Date().toISOString(), ...entry };
    if (entry.detail !== undefined) full.detail = maskFields(entry.detail) as Record<string, unknown>;
    if (entry.path !== undefined) full.path = maskUrl(entry.path);
    this.entries.push(full);
    if (this.entries.length > this.capacity) this.entries.splice(0, this.entries.length - this.capacity);
    this.onEntry?.(full);
  }

  /** Entries with a sequence number above `afterSeq`. */
  since(afterSeq = 0): LogEntry[] {
    return this.entries.filter((entry) => entry.seq > afterSeq);
  }

  clear(): void {
    this.entries.length = 0;
  }
}

/** One line for a console. */
export function formatEntry(entry: LogEntry): string {
  const parts = [entry.at.slice(11, 23), entry.server, entry.kind, entry.name];
  if (entry.path !== undefined) parts.push(entry.path);
  if (entry.status !== undefined) parts.push(String(entry.status));
  if (entry.detail !== undefined) parts.push(JSON.stringify(entry.detail));
  return parts.join(" ");
}
