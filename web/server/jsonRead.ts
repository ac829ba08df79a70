// Readers for values parsed from the server's JSON. The server is not ours:
// every reader takes whatever arrived and answers a value of its own type,
// never throwing. A reader that cannot make sense of its input answers the
// fallback (or null / undefined where the caller must tell "missing" apart).

/** A UUID text; the server's identifiers. */
export type Uuid = string;

/**
 * An ISO-8601 instant in UTC with milliseconds and the zone letter Z, as
 * `Date.prototype.toISOString` writes it ("2024-05-01T10:20:30.000Z"). Every
 * time read from the server is brought to this form, so that the first 16
 * characters group one minute and two times compare as texts.
 */
export type IsoTime = string;

export type JsonObject = Record<string, unknown>;

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The object, or an empty one when the value is none. */
export function objectOrEmpty(value: unknown): JsonObject {
  return isObject(value) ? value : {};
}

/** Texts as they are; finite numbers as their decimal text; anything else the fallback. */
export function readText(value: unknown, fallback = ""): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return fallback;
}

/** A text that may be left out: undefined when there is none. */
export function readOptionalText(value: unknown): string | undefined {
  const text = readText(value, "");
  return text === "" ? undefined : text;
}

/** A text that may be none (null): photos, links and the like. The empty text counts as none. */
export function readTextOrNull(value: unknown): string | null {
  return readOptionalText(value) ?? null;
}

/** A text that gives a record its meaning (an address, a token): trimmed, or null when blank. */
export function readRequiredText(value: unknown): string | null {
  const text = readText(value, "").trim();
  return text === "" ? null : text;
}

/** An identifier: a non-blank text, or null when the record has none. */
export function readId(value: unknown): Uuid | null {
  return readRequiredText(value);
}

/**
 * A record that has an identifier: `read` gets the object and its id. A value
 * that is no object, or carries no id, reads as null.
 */
export function readIdentified<T>(value: unknown, read: (source: JsonObject, id: Uuid) => T | null): T | null {
  if (!isObject(value)) return null;
  const id = readId(value.id);
  return id === null ? null : read(value, id);
}

const NUMERIC_TEXT = /^-?\d+(?:\.\d+)?$/;

/** A finite number, or a text that is exactly one; undefined otherwise. */
export function readOptionalNumber(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value === "string" && NUMERIC_TEXT.test(value.trim())) return Number(value.trim());
  return undefined;
}

export function readNumber(value: unknown, fallback = 0): number {
  return readOptionalNumber(value) ?? fallback;
}

/** A boolean as it is; anything else (absent, texts, numbers) is the fallback. */
export function readBool(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

/** Only the value true counts. */
export function readTrue(value: unknown): boolean {
  return value === true;
}

/**
 * A list read element by element: a value that is not a list reads as empty,
 * and elements the reader rejects (null) are left out.
 */
export function readList<T>(value: unknown, readItem: (raw: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const items: readonly unknown[] = value;
  const out: T[] = [];
  for (const raw of items) {
    const item = readItem(raw);
    if (item !== null) out.push(item);
  }
  return out;
}

/** A list of texts (numbers become their text; other elements are left out). */
export function readTextList(value: unknown): string[] {
  return readList(value, (raw) => (typeof raw === "string" || typeof raw === "number" ? readText(raw, "") : null));
}

/** A list of texts where position matters: an element that is no text stays in its place as "". */
export function readTextsInPlace(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const items: readonly unknown[] = value;
  return items.map((item) => readText(item));
}

/** A list of identifiers; empty and non-text elements are left out. */
export function readIdList(value: unknown): Uuid[] {
  return readList(value, readId);
}

/** A list of indices (whole numbers from 0); other elements are left out. */
export function readIndexList(value: unknown): number[] {
  return readList(value, (raw) => (typeof raw === "number" && Number.isInteger(raw) && raw >= 0 ? raw : null));
}

// Date, optional time of day with seconds and fraction, optional zone. A
// space may stand for the "T"; a zone-less time is taken as UTC, which is
// what the server always means.
const ISO_TIME =
  /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$/i;

// The canonical form itself, which is what the server sends nearly always:
// a list of thousands of channels carries several times each, so these are
// checked field by field without building dates.
const CANONICAL_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function twoDigitsAt(text: string, at: number): number {
  return (text.charCodeAt(at) - 48) * 10 + text.charCodeAt(at + 1) - 48;
}

function isCanonicalTime(text: string): boolean {
  if (!CANONICAL_TIME.test(text)) return false;
  const year = twoDigitsAt(text, 0) * 100 + twoDigitsAt(text, 2);
  const month = twoDigitsAt(text, 5);
  const day = twoDigitsAt(text, 8);
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  const days = month === 2 && leap ? 29 : (DAYS_IN_MONTH[month - 1] ?? 0);
  return day <= days && twoDigitsAt(text, 11) <= 23 && twoDigitsAt(text, 14) <= 59 && twoDigitsAt(text, 17) <= 59;
}

/** The instant in the canonical UTC form, or null when the text is not an ISO-8601 time. */
export function normalizeTime(text: string): IsoTime | null {
  if (isCanonicalTime(text)) return text;
  const match = ISO_TIME.exec(text.trim());
  if (match === null) return null;
  const [, y, mo, d, h = "0", mi = "0", s = "0", fraction = "", zone = "Z"] = match;
  const year = Number(y);
  const month = Number(mo);
  const day = Number(d);
  const hour = Number(h);
  const minute = Number(mi);
  const second = Number(s);
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return null;
  const millis = Number(fraction.slice(0, 3).padEnd(3, "0"));
  // Built field by field: Date.UTC would read years 0 to 99 as 1900 to 1999.
  const local = new Date(0);
  local.setUTCFullYear(year, month - 1, day);
  local.setUTCHours(hour, minute, second, millis);
  // A day past the month's end (31 April) rolls over; such a date is not a date.
  if (local.getUTCDate() !== day || local.getUTCMonth() !== month - 1) return null;
  let offsetMinutes = 0;
  if (zone.toUpperCase() !== "Z") {
    const sign = zone.startsWith("-") ? -1 : 1;
    const digits = zone.slice(1).replace(":", "");
    const zoneHours = Number(digits.slice(0, 2));
    const zoneMinutes = digits.length > 2 ? Number(digits.slice(2)) : 0;
    if (zoneHours > 23 || zoneMinutes > 59) return null;
    offsetMinutes = sign * (zoneHours * 60 + zoneMinutes);
  }
  return new Date(local.getTime() - offsetMinutes * 60_000).toISOString();
}

/** A time the record always has: the canonical form, or "" when it is missing or unreadable. */
export function readTime(value: unknown): IsoTime {
  return readTimeOrNull(value) ?? "";
}

/** A time that may be none. */
export function readTimeOrNull(value: unknown): IsoTime | null {
  return typeof value === "string" ? normalizeTime(value) : null;
}

/** A time that may be left out. */
export function readOptionalTime(value: unknown): IsoTime | undefined {
  return readTimeOrNull(value) ?? undefined;
}

/** The first member of `keys` that the object carries (not undefined or null). */
export function firstPresent(source: JsonObject, ...keys: string[]): unknown {
  for (const key of keys) {
    const value = source[key];
    if (value !== undefined && value !== null) return value;
  }
  return undefined;
}
