// The pinned messages above the list: one at a time; a click jumps to it
// and moves on to the next.
import { PushPin } from "@phosphor-icons/react";
import { useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatMessage } from "../server/featureRecords";
import { messageSummary } from "./messageGroups";

export interface OpenChatPinnedBarProps {
  pinned: OpenChatMessage[];
  onJump: (messageId: string) => void;
}

export function OpenChatPinnedBar({ pinned, onJump }: OpenChatPinnedBarProps) {
  const { t } = useTranslation();
  const [index, setIndex] = useState(0);
  const count = pinned.length;
  if (count === 0) return null;
  const position = Math.min(index, count - 1);
  const shown = pinned[position];
  const jump = () => {
    onJump(shown.id);
    setIndex((position + 1) % count);
  };
  return (
    <button type="button" className="oc-pinned" onClick={jump}>
      <PushPin size={16} />
      <span className="oc-pinned-label">
        {t("openChat.pinned")}
        {count > 1 && ` ${position + 1}/${count}`}
      </span>
      <span className="oc-pinned-text">{messageSummary(shown)}</span>
    </button>
  );
}
