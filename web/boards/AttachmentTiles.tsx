// The pending attachments of the composer and of the comment input as a row
// of 80 px tiles: an image shows its picture, another file its name, and a
// "×" removes the item.
import { useEffect, useMemo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import type { EditableAttachment } from "./types";
import "./AttachmentTiles.css";

export interface AttachmentTilesProps {
  items: readonly EditableAttachment[];
  onRemove: (index: number) => void;
  /** Drawn after the tiles (the composer's add tile). */
  children?: ReactNode;
}

const tileKeys = new WeakMap<EditableAttachment, number>();
let nextTileKey = 0;

/** One key per item object for its whole life: removing a tile keeps the others' previews. */
function tileKey(item: EditableAttachment): number {
  let key = tileKeys.get(item);
  if (key === undefined) {
    nextTileKey += 1;
    key = nextTileKey;
    tileKeys.set(item, key);
  }
  return key;
}

/** A local preview of a picked file, let go again when the tile goes. */
function useObjectUrl(file: File | undefined): string | null {
  const url = useMemo(() => (file === undefined ? null : URL.createObjectURL(file)), [file]);
  useEffect(() => () => (url === null ? undefined : URL.revokeObjectURL(url)), [url]);
  return url;
}

function AttachmentTile({ item, onRemove }: { item: EditableAttachment; onRemove: () => void }) {
  const { t } = useTranslation();
  const localUrl = useObjectUrl(item.isImage ? item.file : undefined);
  const pictureUrl = item.isImage ? (localUrl ?? item.previewUrl ?? "") : "";
  return (
    <div className={item.isImage ? "board-attach-tile image" : "board-attach-tile file"} title={item.name}>
      {item.isImage ? (
        pictureUrl === "" ? null : (
          <img className="board-attach-thumb" src={pictureUrl} alt={item.name} draggable={false} />
        )
      ) : (
        <span className="board-attach-name">{item.name}</span>
      )}
      <button
        type="button"
        className="board-attach-remove"
        aria-label={t("common.delete")}
        title={t("common.delete")}
        onClick={onRemove}
      >
        ×
      </button>
    </div>
  );
}

export function AttachmentTiles({ items, onRemove, children }: AttachmentTilesProps) {
  if (items.length === 0 && children === undefined) return null;
  return (
    <div className="board-create-attachments">
      {items.map((item, index) => (
        <AttachmentTile key={tileKey(item)} item={item} onRemove={() => onRemove(index)} />
      ))}
      {children}
    </div>
  );
}
