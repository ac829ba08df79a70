// The sticker store: every pack with its stickers, and which packs each user
// added. Free packs belong to everyone and cannot be added or removed. Kept
// beside the world, one record per world.
import type { Sticker, StickerPack, Uuid } from "../../web/server/records.ts";
import { SEED } from "./seed.ts";
import type { World } from "./world.ts";

export interface StickerPackRow {
  id: Uuid;
  name: string;
  author: string;
  is_free: boolean;
  /** Storage path of the pack's picture. */
  thumbnail_url: string;
  stickers: Sticker[];
}

/** The seeded packs and stickers, by fixed ids that tests can name. */
export const STICKER_SEED = {
  packs: {
    /** Free: every user has it. */
    everyday: "a1000000-0000-4000-8000-000000000001",
    /** With an author; Alice added it. */
    ferns: "a1000000-0000-4000-8000-000000000002",
    /** Only in the store at first. */
    weather: "a1000000-0000-4000-8000-000000000003",
  },
} as const;

/** The n-th sticker's id of a seeded pack (n from 1). */
export function seededStickerId(packNumber: number, n: number): Uuid {
  return `b${packNumber}000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
}

export function stickerImagePath(packId: Uuid, stickerId: Uuid): string {
  return `stickers/${packId}/${stickerId}.png`;
}

export function stickerThumbnailPath(packId: Uuid): string {
  return `stickers/${packId}/thumbnail.png`;
}

function seededPack(number: number, id: Uuid, name: string, author: string, free: boolean, emoji: string[]) {
  return {
    id,
    name,
    author,
    is_free: free,
    thumbnail_url: stickerThumbnailPath(id),
    stickers: emoji.map((mark, index) => {
      const stickerId = seededStickerId(number, index + 1);
      return { id: stickerId, pack_id: id, image_url: stickerImagePath(id, stickerId), emoji: mark };
    }),
  } satisfies StickerPackRow;
}

export interface StickerState {
  /** In store order. */
  packs: StickerPackRow[];
  /** user id -> the packs they added (free packs are not listed). */
  added: Map<Uuid, Set<Uuid>>;
}

const states = new WeakMap<World, StickerState>();

export function stickersOf(world: World): StickerState {
  let state = states.get(world);
  if (state === undefined) {
    const { everyday, ferns, weather } = STICKER_SEED.packs;
    state = {
      packs: [
        seededPack(1, everyday, "Everyday", "", true, ["😀", "👍", "❤️", ""]),
        seededPack(2, ferns, "Ferns & Friends", "Mira Lund", false, ["🌿", "🦔", "🍄"]),
        seededPack(3, weather, "Weather", "", false, ["☀️", "🌧️", "❄️"]),
      ],
      added: new Map([[SEED.users.alice, new Set([ferns])]]),
    };
    states.set(world, state);
  }
  return state;
}

/** The pack as the store lists it: without its stickers. */
export function storePackView(row: StickerPackRow): StickerPack {
  return { ...row, stickers: [] };
}

/** The user's packs in store order, with their stickers. */
export function ownedPacks(state: StickerState, userId: Uuid): StickerPack[] {
  const added = state.added.get(userId);
  return state.packs
    .filter((row) => row.is_free || added?.has(row.id) === true)
    .map((row) => ({ ...row, stickers: row.stickers.map((sticker) => ({ ...sticker })) }));
}
