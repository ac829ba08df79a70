// What the update check keeps in web storage: the newer release it last
// found (local storage, so the banner survives a restart for a while) and
// the release the user postponed (session storage, so it is offered again
// after a restart). Storage that is missing or refuses is treated as empty.
import type { UpdateInfo } from "../appContext";

export const UPDATE_CACHE_KEY = "halvoren_update_cache";
export const UPDATE_LATER_KEY = "halvoren_update_later";
export const UPDATE_CACHE_TTL_MS = 12 * 60 * 60 * 1000;

interface CachedRelease extends UpdateInfo {
  /** Milliseconds since the epoch. */
  checkedAt: number;
}

function storage(kind: "localStorage" | "sessionStorage"): Storage | null {
  try {
    return globalThis[kind] ?? null;
  } catch {
    return null;
  }
}

function attempt(work: () => void): void {
  try {
    work();
  } catch {
    // A full or refused storage only loses the memory, never the check.
  }
}

/** The cached newer release's version when the entry parses and is at most 12 hours old at `now`. */
export function cachedUpdateVersion(now: number): string | null {
  try {
    const text = storage("localStorage")?.getItem(UPDATE_CACHE_KEY);
    if (text === null || text === undefined) return null;
    const entry: unknown = JSON.parse(text);
    if (typeof entry !== "object" || entry === null) return null;
    const { version, checkedAt } = entry as Partial<Record<keyof CachedRelease, unknown>>;
    if (typeof version !== "string" || typeof checkedAt !== "number") return null;
    return now - checkedAt <= UPDATE_CACHE_TTL_MS ? version : null;
  } catch {
    return null;
  }
}

export function rememberNewerRelease(info: UpdateInfo, now: number): void {
  const entry: CachedRelease = { ...info, checkedAt: now };
  attempt(() => storage("localStorage")?.setItem(UPDATE_CACHE_KEY, JSON.stringify(entry)));
}

export function forgetNewerRelease(): void {
  attempt(() => storage("localStorage")?.removeItem(UPDATE_CACHE_KEY));
}

/** The version the user chose "Later" for in this session. */
export function postponedVersion(): string | null {
  try {
    return storage("sessionStorage")?.getItem(UPDATE_LATER_KEY) ?? null;
  } catch {
    return null;
  }
}

export function postponeVersion(version: string): void {
  attempt(() => storage("sessionStorage")?.setItem(UPDATE_LATER_KEY, version));
}
