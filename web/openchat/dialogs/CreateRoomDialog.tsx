// Creating a room: its photo, name, description and language, and the
// user's own nickname in it. Opened only once the tab's gates are passed.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { openChatDefaultLanguage } from "../languages";
import { OPEN_CHAT_FIELD_LIMITS } from "../limits";
import { openChatStore, useOpenChatStore } from "../store";
import { CancelConfirmFooter } from "./CancelConfirmFooter";
import { CountedTextField } from "./CountedTextField";
import { LanguageSelect } from "./LanguageSelect";
import { OpenChatErrorLine } from "./OpenChatErrorLine";
import { OpenChatModal } from "./OpenChatModal";
import { PhotoField } from "./PhotoField";
import { defaultRoomNickname, pickedBlob, UNCHANGED_PHOTO, type PhotoChoice } from "./photoChoice";
import { failureText } from "./reasonOf";

export interface CreateRoomDialogProps {
  onClose: () => void;
  onCreated: (roomId: string) => void;
}

export function CreateRoomDialog({ onClose, onCreated }: CreateRoomDialogProps) {
  const { t } = useTranslation();
  const capacity = useOpenChatStore().status?.room_members;
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [language, setLanguage] = useState(openChatDefaultLanguage);
  const [nickname, setNickname] = useState(() => defaultRoomNickname());
  const [photo, setPhoto] = useState<PhotoChoice>(UNCHANGED_PHOTO);
  const [error, setError] = useState("");
  const [creating, setCreating] = useState(false);
  const trimmedName = name.trim();
  const trimmedNickname = nickname.trim();
  const canCreate = trimmedName !== "" && trimmedNickname !== "" && !creating;

  const create = async () => {
    if (!canCreate) return;
    const trimmedDescription = description.trim();
    setCreating(true);
    setError("");
    let roomId: string;
    try {
      roomId = await openChatStore.createRoom(trimmedName, trimmedDescription, language, trimmedNickname);
    } catch (failure) {
      setError(failureText(failure));
      setCreating(false);
      return;
    }
    // The room stands even when its photo does not go up; the store logs that.
    const blob = pickedBlob(photo);
    if (blob !== null) await openChatStore.attachRoomPhoto(roomId, trimmedName, trimmedDescription, language, blob);
    setCreating(false);
    onCreated(roomId);
  };

  const footer = (
    <CancelConfirmFooter
      confirmText={t("common.done")}
      canConfirm={canCreate}
      onCancel={onClose}
      onConfirm={() => void create()}
    />
  );

  return (
    <OpenChatModal title={t("openChat.createRoom")} onClose={onClose} footer={footer} className="oc-create">
      <PhotoField currentUrl={null} name={trimmedName === "" ? "?" : trimmedName} choice={photo} onChange={setPhoto} />
      <CountedTextField
        label={t("openChat.roomName")}
        value={name}
        onChange={setName}
        limit={OPEN_CHAT_FIELD_LIMITS.roomName}
        autoFocus
      />
      {capacity !== undefined && <p className="oc-hint">{t("openChat.capacityFormat", { a: capacity })}</p>}
      <CountedTextField
        label={t("openChat.roomDescriptionOptional")}
        value={description}
        onChange={setDescription}
        limit={OPEN_CHAT_FIELD_LIMITS.roomDescription}
        placeholder={t("openChat.roomDescriptionPlaceholder")}
        multiline
      />
      <LanguageSelect value={language} onChange={setLanguage} />
      <CountedTextField
        label={t("openChat.myNicknameInRoom")}
        value={nickname}
        onChange={setNickname}
        limit={OPEN_CHAT_FIELD_LIMITS.nickname}
      />
      <OpenChatErrorLine text={error} />
    </OpenChatModal>
  );
}
