// The sticker store: the user's packs with their stickers, every pack of the
// store, and adding or removing a pack. Free packs are everyone's already.
import { ownedPacks, stickersOf, storePackView } from "../../world/stickers.ts";
import type { StickerPackRow } from "../../world/stickers.ts";
import { notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

function paidPack(ctx: RpcContext, params: Params): StickerPackRow {
  const id = params.id("pack_id");
  const row = stickersOf(ctx.world).packs.find((pack) => pack.id === id);
  if (row === undefined) throw notFound("sticker pack");
  if (row.is_free) throw new RpcFault(400, "free packs belong to every user", "invalid_params");
  return row;
}

function addStickerPack(ctx: RpcContext, params: Params): Record<string, never> {
  const row = paidPack(ctx, params);
  const { added } = stickersOf(ctx.world);
  const mine = added.get(ctx.userId) ?? new Set();
  mine.add(row.id);
  added.set(ctx.userId, mine);
  return {};
}

function removeStickerPack(ctx: RpcContext, params: Params): Record<string, never> {
  const row = paidPack(ctx, params);
  stickersOf(ctx.world).added.get(ctx.userId)?.delete(row.id);
  return {};
}

export const stickerMethods: RpcHandlers = {
  getMyStickers: (ctx) => ({ packs: ownedPacks(stickersOf(ctx.world), ctx.userId) }),
  getStickerPacks: (ctx) => ({ packs: stickersOf(ctx.world).packs.map(storePackView) }),
  addStickerPack,
  removeStickerPack,
};
