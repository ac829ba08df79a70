// A room the user has not joined (or reached from the browse list): what
// it is about, and entering, joining or why joining is not possible.
import { CaretLeft } from "@phosphor-icons/react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatRoomInfo } from "../server/featureRecords";
import { JoinRoomDialog } from "./dialogs";
import { LanguageBadge } from "./LanguageBadge";
import { OpenChatAvatar } from "./OpenChatAvatar";
import { OpenChatTag } from "./OpenChatTag";
import { openChatReasonText } from "./reasons";
import { openChatStore } from "./store";
import type { OpenChatSelection } from "./types";
import "./roomView.css";

export interface RoomPreviewProps {
  roomId: string;
  onSelect: (selection: OpenChatSelection | null) => void;
  isNarrow: boolean;
}

type Loaded = { kind: "loading" } | { kind: "failed" } | { kind: "ready"; info: OpenChatRoomInfo };

export function RoomPreview({ roomId, onSelect, isNarrow }: RoomPreviewProps) {
  const { t } = useTranslation();
  const [loaded, setLoaded] = useState<Loaded>({ kind: "loading" });
  const [joining, setJoining] = useState(false);

  useEffect(() => {
    let current = true;
    openChatStore.roomInfo(roomId).then(
      (info) => current && setLoaded({ kind: "ready", info }),
      (error: unknown) => {
        console.error("[OpenChat] room preview failed:", error);
        if (current) setLoaded({ kind: "failed" });
      },
    );
    return () => {
      current = false;
    };
  }, [roomId]);

  const header = (
    <div className="oc-header">
      {isNarrow && (
        <button type="button" className="oc-icon-button" aria-label={t("common.back")} onClick={() => onSelect(null)}>
          <CaretLeft size={20} />
        </button>
      )}
    </div>
  );

  if (loaded.kind !== "ready") {
    return (
      <div className="oc-room">
        {header}
        <div className="oc-centre">{loaded.kind === "failed" && t("openChat.roomNotFound")}</div>
      </div>
    );
  }

  const { room, me, can_join: canJoin, reason } = loaded.info;
  const enter = () => onSelect({ kind: "room", id: room.id });

  return (
    <div className="oc-room">
      {header}
      <div className="oc-preview">
        <OpenChatAvatar url={room.avatar_url} name={room.name} size={88} />
        <h2 className="oc-preview-name">
          {room.name}
          {room.official && <OpenChatTag text={t("openChat.official")} filled />}
        </h2>
        <div className="oc-preview-meta">
          <LanguageBadge code={room.language} />
          <span>{t("openChat.memberCountFormat", { a: room.member_count, b: room.max_members })}</span>
        </div>
        {room.description !== "" && <div className="oc-preview-description">{room.description}</div>}
        {me !== null ? (
          <button type="button" className="modal-btn primary oc-preview-action" onClick={enter}>
            {t("openChat.enterRoom")}
          </button>
        ) : canJoin ? (
          <>
            <p className="oc-preview-hint">{t("openChat.joinHint")}</p>
            <button type="button" className="modal-btn primary oc-preview-action" onClick={() => setJoining(true)}>
              {t("openChat.join")}
            </button>
          </>
        ) : (
          <div className="oc-blocked-reason">{openChatReasonText(reason)}</div>
        )}
      </div>
      {joining && (
        <JoinRoomDialog
          room={room}
          onClose={() => setJoining(false)}
          onJoined={() => {
            setJoining(false);
            enter();
          }}
        />
      )}
    </div>
  );
}
