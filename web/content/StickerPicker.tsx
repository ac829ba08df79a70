// The sticker panel under the composer: pack tabs, the recent tab, the grid
// and the store. The user's packs are fetched each time the panel opens and
// after each visit to the store; nothing is kept between openings.
import clsx from "clsx";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import type { RpcCall } from "../server/rpcCatalogue";
import type { Sticker, StickerPack } from "../server/records";
import {
  firstStickerTab,
  loadLastStickerTab,
  pushRecentSticker,
  RECENT_STICKERS_TAB,
  recentStickersFromPacks,
  saveLastStickerTab,
} from "./recentStickers";
import { mediaUrlWithAuth } from "./mediaUrl";
import { fetchMyStickerPacks } from "./stickerPacks";
import { StickerStore } from "./StickerStore";
import "./stickers.css";

export interface StickerPickerProps {
  onStickerTap: (sticker: Sticker) => void;
}

export function StickerPicker({ onStickerTap }: StickerPickerProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [packs, setPacks] = useState<StickerPack[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [recent, setRecent] = useState<Sticker[]>([]);
  const [loading, setLoading] = useState(true);
  const [storeShown, setStoreShown] = useState(false);
  const mounted = useRef(true);

  const load = useCallback(() => {
    const rpc: RpcCall = (method, params) => realtime.rpc(method, params);
    fetchMyStickerPacks(rpc).then(
      (loaded) => {
        if (!mounted.current) return;
        const loadedRecent = recentStickersFromPacks(loaded);
        setPacks(loaded);
        setRecent(loadedRecent);
        // A tab chosen before stays chosen, even when its pack was just removed.
        setSelected((current) => current ?? firstStickerTab(loaded, loadedRecent, loadLastStickerTab()));
        setLoading(false);
      },
      (error: unknown) => {
        console.error("[Stickers] loading the sticker packs failed:", error);
        if (mounted.current) setLoading(false);
      },
    );
  }, [realtime]);

  useEffect(() => {
    mounted.current = true;
    load();
    return () => {
      mounted.current = false;
    };
  }, [load]);

  const choose = (tabId: string) => {
    setSelected(tabId);
    saveLastStickerTab(tabId);
  };

  const tap = (sticker: Sticker) => {
    pushRecentSticker(sticker.id);
    setRecent(recentStickersFromPacks(packs));
    onStickerTap(sticker);
  };

  if (storeShown) {
    return (
      <div className="sticker-picker">
        <StickerStore
          onClose={() => {
            setStoreShown(false);
            load();
          }}
        />
      </div>
    );
  }

  if (loading) {
    return (
      <div className="sticker-picker">
        <div className="sticker-picker-loading">{t("chatArea.loadingStickers")}</div>
      </div>
    );
  }

  if (packs.length === 0) {
    return (
      <div className="sticker-picker">
        <div className="sticker-picker-empty">
          <span>{t("chatArea.noStickerPacks")}</span>
          <button type="button" className="sticker-store-open-btn" onClick={() => setStoreShown(true)}>
            {t("chatArea.openStore")}
          </button>
        </div>
      </div>
    );
  }

  const shown =
    selected === RECENT_STICKERS_TAB ? recent : (packs.find((pack) => pack.id === selected)?.stickers ?? []);

  return (
    <div className="sticker-picker">
      <div className="sticker-pack-tabs" role="tablist">
        <button type="button" className="sticker-pack-tab store" onClick={() => setStoreShown(true)}>
          <span className="sticker-store-icon" aria-hidden>
            +
          </span>
          <span className="sticker-pack-tab-name">{t("chatArea.store")}</span>
        </button>
        {recent.length > 0 && (
          <button
            type="button"
            role="tab"
            aria-selected={selected === RECENT_STICKERS_TAB}
            className={clsx("sticker-pack-tab", selected === RECENT_STICKERS_TAB && "selected")}
            onClick={() => choose(RECENT_STICKERS_TAB)}
          >
            <span className="sticker-recent-icon" aria-hidden>
              🕘
            </span>
            <span className="sticker-pack-tab-name">{t("chatArea.recentStickers")}</span>
          </button>
        )}
        {packs.map((pack) => (
          <button
            key={pack.id}
            type="button"
            role="tab"
            aria-selected={selected === pack.id}
            data-pack-id={pack.id}
            className={clsx("sticker-pack-tab", selected === pack.id && "selected")}
            onClick={() => choose(pack.id)}
          >
            <img className="sticker-pack-thumb" src={mediaUrlWithAuth(pack.thumbnail_url)} alt={pack.name} />
            <span className="sticker-pack-tab-name">{pack.name}</span>
          </button>
        ))}
      </div>
      <div className="sticker-grid">
        {shown.length === 0 ? (
          <div className="sticker-grid-empty">{t("chatArea.noStickers")}</div>
        ) : (
          shown.map((sticker) => (
            <button
              key={sticker.id}
              type="button"
              className="sticker-cell"
              data-sticker-id={sticker.id}
              onClick={() => tap(sticker)}
            >
              <img src={mediaUrlWithAuth(sticker.image_url)} alt={sticker.emoji} loading="lazy" draggable={false} />
            </button>
          ))
        )}
      </div>
    </div>
  );
}
