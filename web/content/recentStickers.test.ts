import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Sticker, StickerPack } from "../server/records";
import { MemoryStorage } from "../server/testing/memoryStorage";
import {
  firstStickerTab,
  loadLastStickerTab,
  loadRecentStickerIds,
  pushRecentSticker,
  RECENT_STICKERS_KEY,
  RECENT_STICKERS_TAB,
  recentStickersFromPacks,
  saveLastStickerTab,
  STICKER_LAST_TAB_KEY,
} from "./recentStickers";

function sticker(id: string, packId: string): Sticker {
  return { id, pack_id: packId, image_url: `stickers/${packId}/${id}.png`, emoji: "" };
}

function pack(id: string, stickerIds: string[]): StickerPack {
  return {
    id,
    name: id,
    thumbnail_url: "",
    author: "",
    is_free: false,
    stickers: stickerIds.map((stickerId) => sticker(stickerId, id)),
  };
}

let storage: MemoryStorage;

beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("recent stickers", () => {
  it("keeps the 24 latest of 25 taps, most recent first", () => {
    for (let n = 1; n <= 25; n += 1) pushRecentSticker(`s${n}`);
    const ids = loadRecentStickerIds();
    expect(ids).toHaveLength(24);
    expect(ids[0]).toBe("s25");
    expect(ids.at(-1)).toBe("s2");
  });

  it("moves a sticker tapped again to the front without a second entry", () => {
    ["a", "b", "c", "b"].forEach(pushRecentSticker);
    expect(loadRecentStickerIds()).toEqual(["b", "c", "a"]);
  });

  it.each([
    ["nothing stored", null],
    ["broken JSON", "[oops"],
    ["an object", '{"a":1}'],
  ])("reads %s as an empty list", (_case, stored) => {
    if (stored !== null) storage.setItem(RECENT_STICKERS_KEY, stored);
    expect(loadRecentStickerIds()).toEqual([]);
  });

  it("keeps only the texts of a stored list", () => {
    storage.setItem(RECENT_STICKERS_KEY, '["a", 3, null, "b"]');
    expect(loadRecentStickerIds()).toEqual(["a", "b"]);
  });

  it("reads empty and writes nothing when storage refuses, without throwing", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    });
    expect(() => pushRecentSticker("a")).not.toThrow();
    expect(loadRecentStickerIds()).toEqual([]);
    expect(() => saveLastStickerTab("p1")).not.toThrow();
    expect(loadLastStickerTab()).toBeNull();
  });

  it("gives the stickers still in the packs, in recent order, and keeps the others stored", () => {
    storage.setItem(RECENT_STICKERS_KEY, JSON.stringify(["b2", "gone", "a1"]));
    const found = recentStickersFromPacks([pack("a", ["a1", "a2"]), pack("b", ["b1", "b2"])]);
    expect(found.map((entry) => entry.id)).toEqual(["b2", "a1"]);
    expect(loadRecentStickerIds()).toEqual(["b2", "gone", "a1"]);
  });

  it("takes a sticker listed in two packs from the later one", () => {
    storage.setItem(RECENT_STICKERS_KEY, JSON.stringify(["x"]));
    expect(recentStickersFromPacks([pack("a", ["x"]), pack("b", ["x"])])[0]?.pack_id).toBe("b");
  });

  it("remembers the last tab", () => {
    saveLastStickerTab("p2");
    expect(storage.getItem(STICKER_LAST_TAB_KEY)).toBe("p2");
    expect(loadLastStickerTab()).toBe("p2");
  });
});

describe("the tab the picker opens on", () => {
  const packs = [pack("p1", ["a"]), pack("p2", ["b"])];
  const recent = [sticker("a", "p1")];

  it.each<[string, StickerPack[], Sticker[], string | null, string | null]>([
    ["no stored tab", packs, recent, null, "p1"],
    ["the recent tab with recent stickers", packs, recent, RECENT_STICKERS_TAB, RECENT_STICKERS_TAB],
    ["the recent tab with none left", packs, [], RECENT_STICKERS_TAB, "p1"],
    ["a pack the user still has", packs, recent, "p2", "p2"],
    ["a pack the user removed", packs, recent, "p9", "p1"],
    ["no packs at all", [], recent, RECENT_STICKERS_TAB, null],
  ])("%s", (_case, given, recentGiven, stored, expected) => {
    expect(firstStickerTab(given, recentGiven, stored)).toBe(expected);
  });
});
