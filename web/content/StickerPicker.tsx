// The sticker panel under the composer: pack tabs, the recent tab, the grid and the store.
import type { Sticker } from "../server/records";

export interface StickerPickerProps {
  onStickerTap: (sticker: Sticker) => void;
}

export function StickerPicker(props: StickerPickerProps) {
  void props;
  return <div className="sticker-picker" />;
}
