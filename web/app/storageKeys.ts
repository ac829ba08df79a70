// Web-storage keys the root itself reads or writes. Every other key belongs
// to the module that owns its value and is named there.

/** localStorage: the sidebar width in CSS pixels, as text. */
export const SIDEBAR_WIDTH_KEY = "chat_sidebar_width";

/** A localStorage read that answers null where storage is unavailable. */
export function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** A localStorage write whose failure (storage full or off) is ignored. */
export function writeLocal(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // The value only lasts this run.
  }
}
