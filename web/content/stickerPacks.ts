// The two pack lists the server keeps: the user's own packs with their
// stickers, and every pack of the store.
import { readList } from "../server/jsonRead";
import { normalizeStickerPack, type StickerPack } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";

export async function fetchMyStickerPacks(rpc: RpcCall): Promise<StickerPack[]> {
  const answer = await rpc("getMyStickers", {});
  return readList(answer.packs, normalizeStickerPack);
}

export async function fetchStoreStickerPacks(rpc: RpcCall): Promise<StickerPack[]> {
  const answer = await rpc("getStickerPacks", {});
  return readList(answer.packs, normalizeStickerPack);
}
