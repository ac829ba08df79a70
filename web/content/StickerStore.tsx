// The sticker store, in the picker's panel: every pack with its author, and
// add or remove for the packs that are not free.
import clsx from "clsx";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import type { RpcCall } from "../server/rpcCatalogue";
import type { StickerPack } from "../server/records";
import { mediaUrlWithAuth } from "./mediaUrl";
import { fetchMyStickerPacks, fetchStoreStickerPacks } from "./stickerPacks";
import "./stickers.css";

export interface StickerStoreProps {
  onClose: () => void;
}

export function StickerStore({ onClose }: StickerStoreProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [rpc] = useState(() => {
    const call: RpcCall = (method, params) => realtime.rpc(method, params);
    return call;
  });
  const [packs, setPacks] = useState<StickerPack[]>([]);
  const [owned, setOwned] = useState<ReadonlySet<string>>(new Set());
  const [loading, setLoading] = useState(true);
  const [inProgress, setInProgress] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    Promise.all([fetchStoreStickerPacks(rpc), fetchMyStickerPacks(rpc)]).then(
      ([all, mine]) => {
        if (!live) return;
        setPacks(all);
        setOwned(new Set(mine.map((pack) => pack.id)));
        setLoading(false);
      },
      (error: unknown) => {
        console.error("[StickerStore] loading the store failed:", error);
        if (live) setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [rpc]);

  const toggle = async (pack: StickerPack) => {
    const remove = owned.has(pack.id);
    const action = remove ? "remove" : "add";
    setInProgress(pack.id);
    console.log("[StickerStore]", action, pack.id);
    try {
      const answer = await rpc(remove ? "removeStickerPack" : "addStickerPack", { pack_id: pack.id });
      console.log(`[StickerStore] ${action} result:`, answer);
      setOwned((current) => {
        const next = new Set(current);
        if (remove) next.delete(pack.id);
        else next.add(pack.id);
        return next;
      });
    } catch (error) {
      console.error("Failed to toggle sticker pack:", error);
    } finally {
      // A pack pressed meanwhile keeps its mark until its own answer.
      setInProgress((current) => (current === pack.id ? null : current));
    }
  };

  return (
    <div className="sticker-store">
      <div className="sticker-store-header">
        <button type="button" className="sticker-store-back" onClick={onClose}>
          ←
        </button>
        <span className="sticker-store-title">{t("chatArea.stickerStore")}</span>
      </div>
      <div className="sticker-store-list">
        {loading ? (
          <div className="sticker-store-status">{t("chatArea.loading")}</div>
        ) : packs.length === 0 ? (
          <div className="sticker-store-status">{t("chatArea.noRegisteredStickerPacks")}</div>
        ) : (
          packs.map((pack) => {
            const mine = owned.has(pack.id);
            const busy = inProgress === pack.id;
            return (
              <div key={pack.id} className="sticker-store-row" data-pack-id={pack.id}>
                <img className="sticker-store-thumb" src={mediaUrlWithAuth(pack.thumbnail_url)} alt={pack.name} />
                <div className="sticker-store-text">
                  <span className="sticker-store-name">{pack.name}</span>
                  {pack.author !== "" && <span className="sticker-store-author">{pack.author}</span>}
                </div>
                {pack.is_free ? (
                  <span className="sticker-store-free">{t("chatArea.free")}</span>
                ) : (
                  <button
                    type="button"
                    className={clsx("sticker-store-toggle", mine ? "remove" : "add")}
                    disabled={busy}
                    onClick={() => void toggle(pack)}
                  >
                    {busy ? "..." : mine ? t("common.delete") : t("common.add")}
                  </button>
                )}
              </div>
            );
          })
        )}
      </div>
    </div>
  );
}
