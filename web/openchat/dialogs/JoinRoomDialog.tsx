// Joining a room under a nickname, optionally with a photo for this room.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatRoom } from "../../server/featureRecords";
import { openChatStore } from "../store";
import { CancelConfirmFooter } from "./CancelConfirmFooter";
import { NicknameField } from "./NicknameField";
import { OpenChatErrorLine } from "./OpenChatErrorLine";
import { OpenChatModal } from "./OpenChatModal";
import { PhotoField } from "./PhotoField";
import { accountAvatarUrl, pickedBlob, UNCHANGED_PHOTO, type PhotoChoice } from "./photoChoice";
import { failureText } from "./reasonOf";

export interface JoinRoomDialogProps {
  room: OpenChatRoom;
  onClose: () => void;
  onJoined: () => void;
}

export function JoinRoomDialog({ room, onClose, onJoined }: JoinRoomDialogProps) {
  const { t } = useTranslation();
  const [nickname, setNickname] = useState("");
  const [photo, setPhoto] = useState<PhotoChoice>(UNCHANGED_PHOTO);
  const [error, setError] = useState("");
  const [joining, setJoining] = useState(false);
  const trimmed = nickname.trim();
  const canJoin = trimmed !== "" && !joining;

  const join = async () => {
    if (!canJoin) return;
    setJoining(true);
    setError("");
    try {
      await openChatStore.join(room.id, trimmed);
    } catch (failure) {
      setError(failureText(failure));
      setJoining(false);
      return;
    }
    // The membership stands even when its photo does not go up; the store logs that.
    const blob = pickedBlob(photo);
    if (blob !== null) await openChatStore.attachMyPhoto(room.id, trimmed, blob);
    setJoining(false);
    onJoined();
  };

  const footer = (
    <CancelConfirmFooter
      confirmText={t("openChat.enter")}
      canConfirm={canJoin}
      onCancel={onClose}
      onConfirm={() => void join()}
    />
  );

  return (
    <OpenChatModal title={t("openChat.nicknameTitle")} onClose={onClose} footer={footer} className="oc-join">
      <p className="oc-hint">{t("openChat.nicknameGuide")}</p>
      <PhotoField
        currentUrl={null}
        name={trimmed === "" ? "?" : trimmed}
        choice={photo}
        onChange={setPhoto}
        importUrl={accountAvatarUrl()}
      />
      <NicknameField
        value={nickname}
        onChange={setNickname}
        onClearError={() => setError("")}
        onEnter={() => void join()}
      />
      <OpenChatErrorLine text={error} />
    </OpenChatModal>
  );
}
