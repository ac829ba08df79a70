// The sticker store over the socket: free packs are everyone's, added packs
// are the user's own, and the pictures are private objects of the storage
// server that need a signature.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, STICKER_SEED } from "./index.ts";
import type { Standins } from "./index.ts";
import { imageSize } from "./objects/imageSize.ts";
import { signStorageUrl } from "./storage/signing.ts";
import { STICKER_PICTURE_SIZE } from "./storage/stickers.ts";
import { connectAs } from "./testing/session.ts";
import { RpcAnswerError, type TestSocket } from "./testing/socketClient.ts";

const { everyday, ferns, weather } = STICKER_SEED.packs;
let standins: Standins;
let alice: TestSocket;
let bob: TestSocket;

interface PackAnswer {
  id: string;
  name: string;
  author: string;
  is_free: boolean;
  thumbnail_url: string;
  stickers: { id: string; pack_id: string; image_url: string; emoji: string }[];
}

async function packs(socket: TestSocket, method: "getMyStickers" | "getStickerPacks"): Promise<PackAnswer[]> {
  const answer = (await socket.request(method)) as { packs: PackAnswer[] };
  return answer.packs;
}

const idsOf = (list: PackAnswer[]) => list.map((pack) => pack.id);

beforeAll(async () => {
  standins = await startStandins();
  alice = await connectAs(standins, SEED.users.alice);
  bob = await connectAs(standins, SEED.users.bob);
});
afterAll(async () => {
  alice.close();
  bob.close();
  await standins.stop();
});

describe("sticker packs", () => {
  it("lists every pack in the store without stickers, and each user's own packs with them", async () => {
    const store = await packs(alice, "getStickerPacks");
    expect(idsOf(store)).toEqual([everyday, ferns, weather]);
    expect(store.every((pack) => pack.stickers.length === 0)).toBe(true);
    expect(store.find((pack) => pack.id === ferns)?.author).toBe("Mira Lund");

    const mine = await packs(alice, "getMyStickers");
    expect(idsOf(mine)).toEqual([everyday, ferns]);
    expect(mine[1]?.stickers.map((sticker) => sticker.pack_id)).toEqual([ferns, ferns, ferns]);
    expect(idsOf(await packs(bob, "getMyStickers"))).toEqual([everyday]);
  });

  it("adds and removes a pack for that user only", async () => {
    await bob.request("addStickerPack", { pack_id: weather });
    await bob.request("addStickerPack", { pack_id: weather });
    expect(idsOf(await packs(bob, "getMyStickers"))).toEqual([everyday, weather]);
    expect(idsOf(await packs(alice, "getMyStickers"))).toEqual([everyday, ferns]);
    await bob.request("removeStickerPack", { pack_id: weather });
    expect(idsOf(await packs(bob, "getMyStickers"))).toEqual([everyday]);
  });

  it.each([
    ["a free pack", "removeStickerPack", everyday, 400],
    ["an unknown pack", "addStickerPack", "a1000000-0000-4000-8000-0000000000ff", 404],
  ] as const)("refuses to change %s", async (_case, method, packId, code) => {
    const refused = await alice.request(method, { pack_id: packId }).catch((error: unknown) => error);
    expect(refused).toBeInstanceOf(RpcAnswerError);
    expect((refused as RpcAnswerError).body.code).toBe(code);
  });

  it("serves every sticker and thumbnail as a PNG only with a signature", async () => {
    const [first] = (await packs(alice, "getMyStickers")).flatMap((pack) => pack.stickers);
    const store = await packs(alice, "getStickerPacks");
    const paths = [first?.image_url ?? "", ...store.map((pack) => pack.thumbnail_url)];
    for (const path of paths) {
      const url = `${standins.urls.storage}/${path}`;
      expect((await fetch(url)).status, path).toBe(403);
      const signed = await fetch(signStorageUrl(url, standins.options.storageSigningKey));
      expect(signed.status, path).toBe(200);
      expect(signed.headers.get("content-type")).toBe("image/png");
      const size = imageSize(Buffer.from(await signed.arrayBuffer()));
      expect(size).toEqual({ width: STICKER_PICTURE_SIZE, height: STICKER_PICTURE_SIZE });
    }
  });
});
