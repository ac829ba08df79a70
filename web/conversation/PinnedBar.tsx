// The bar above the list while the channel has pinned messages: the one at
// the shown position, where it stands among them, and an unpin button for
// those who may pin. A click jumps to it and moves on to the next.
import { PushPin } from "@phosphor-icons/react";
import type { TFunction } from "i18next";
import { useTranslation } from "react-i18next";

import type { Message } from "../server/records";
import { lineText } from "../widgets/textCut";
import "./PinnedBar.css";

const LABEL_BY_TYPE: Record<string, string> = {
  image: "chatArea.photo",
  video: "common.video",
  file: "common.file",
  audio: "common.voice",
  sticker: "common.sticker",
};

/** The bar's text for a pinned message: its trimmed text, else what kind of message it is. */
export function pinnedLabel(message: Message, t: TFunction): string {
  const text = lineText(message.content).trim();
  if (text !== "") return text;
  const key = LABEL_BY_TYPE[message.type];
  return key === undefined ? "" : t(key);
}

export interface PinnedBarProps {
  pinned: readonly Message[];
  pinnedIndex: number;
  canPin: boolean;
  onOpen: (message: Message) => void;
  onUnpin: (message: Message) => void;
}

export function PinnedBar({ pinned, pinnedIndex, canPin, onOpen, onUnpin }: PinnedBarProps) {
  const { t } = useTranslation();
  if (pinned.length === 0) return null;
  const index = Math.min(Math.max(0, pinnedIndex), pinned.length - 1);
  const shown = pinned[index];
  const label = pinnedLabel(shown, t);
  return (
    <div className="pinned-bar" role="button" tabIndex={0} onClick={() => onOpen(shown)}>
      <PushPin className="pinned-bar-icon" size={14} weight="fill" aria-hidden />
      <span className="pinned-bar-text" title={label}>
        {label}
      </span>
      {pinned.length > 1 && <span className="pinned-bar-count">{`${index + 1}/${pinned.length}`}</span>}
      {canPin && (
        <button
          type="button"
          className="pinned-bar-close"
          title={t("chatArea.unpin")}
          aria-label={t("chatArea.unpin")}
          onClick={(event) => {
            event.stopPropagation();
            onUnpin(shown);
          }}
        >
          ✕
        </button>
      )}
    </div>
  );
}
