// The stickers the user sent last, and the picker tab chosen last. Both live
// in web storage so they outlast the run; storage that is missing, full or
// holds something unreadable is treated as empty and never stops a send.
import type { StickerPack, Sticker } from "../server/records";

export const RECENT_STICKERS_KEY = "halvoren_recent_stickers";
export const STICKER_LAST_TAB_KEY = "halvoren_sticker_last_tab";
export const RECENT_STICKERS_MAX = 24;
/** The tab id of the recent stickers, beside the pack ids. */
export const RECENT_STICKERS_TAB = "__recent__";

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored sticker ids, most recent first. */
export function loadRecentStickerIds(): string[] {
  try {
    const text = localStore()?.getItem(RECENT_STICKERS_KEY);
    if (text === null || text === undefined) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

/** Puts the sticker in front of the list, once, keeping the latest `RECENT_STICKERS_MAX`. */
export function pushRecentSticker(stickerId: string): void {
  const ids = [stickerId, ...loadRecentStickerIds().filter((id) => id !== stickerId)].slice(0, RECENT_STICKERS_MAX);
  try {
    localStore()?.setItem(RECENT_STICKERS_KEY, JSON.stringify(ids));
  } catch {
    // The list only lasts this run.
  }
}

/**
 * The recent stickers still found in these packs, in recent order. Stickers
 * of a removed pack drop out here but stay stored: adding the pack again
 * brings them back.
 */
export function recentStickersFromPacks(packs: readonly StickerPack[]): Sticker[] {
  const byId = new Map<string, Sticker>();
  for (const pack of packs) for (const sticker of pack.stickers) byId.set(sticker.id, sticker);
  return loadRecentStickerIds().flatMap((id) => {
    const sticker = byId.get(id);
    return sticker === undefined ? [] : [sticker];
  });
}

export function loadLastStickerTab(): string | null {
  try {
    return localStore()?.getItem(STICKER_LAST_TAB_KEY) ?? null;
  } catch {
    return null;
  }
}

export function saveLastStickerTab(tabId: string): void {
  try {
    localStore()?.setItem(STICKER_LAST_TAB_KEY, tabId);
  } catch {
    // Next time the picker opens on its default tab.
  }
}

/**
 * The tab the picker opens on: the recent tab when the stored choice was it
 * and recent stickers remain, the stored pack while the user still has it,
 * else the first pack. None without packs.
 */
export function firstStickerTab(
  packs: readonly StickerPack[],
  recent: readonly Sticker[],
  stored: string | null,
): string | null {
  const first = packs[0];
  if (first === undefined) return null;
  if (stored === RECENT_STICKERS_TAB && recent.length > 0) return RECENT_STICKERS_TAB;
  if (stored !== null && packs.some((pack) => pack.id === stored)) return stored;
  return first.id;
}
