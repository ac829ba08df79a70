// The open-chat tab's right-hand pane: the chosen room or DM, a room's
// preview, or a hint.
import { useTranslation } from "react-i18next";

import { OpenChatRoomView } from "./OpenChatRoomView";
import { RoomPreview } from "./RoomPreview";
import type { OpenChatSelection } from "./types";
import "./roomView.css";

export interface OpenChatPaneProps {
  selection: OpenChatSelection | null;
  onSelect: (selection: OpenChatSelection | null) => void;
  isNarrow: boolean;
}

export function OpenChatPane({ selection, onSelect, isNarrow }: OpenChatPaneProps) {
  const { t } = useTranslation();
  if (selection === null) {
    if (isNarrow) return null;
    return (
      <div className="empty-chat">
        <h2>{t("openChat.title")}</h2>
        <p>{t("openChat.selectRoomHint")}</p>
      </div>
    );
  }
  // Keyed by the entry: another room starts from a fresh screen.
  const key = `${selection.kind}:${selection.id}`;
  if (selection.kind === "preview") {
    return <RoomPreview key={key} roomId={selection.id} onSelect={onSelect} isNarrow={isNarrow} />;
  }
  return (
    <OpenChatRoomView
      key={key}
      roomId={selection.id}
      isDM={selection.kind === "dm"}
      onSelect={onSelect}
      isNarrow={isNarrow}
    />
  );
}
