// The owner's edit of the room: photo, name, description and language.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { openChatDefaultLanguage } from "../languages";
import { OPEN_CHAT_FIELD_LIMITS } from "../limits";
import type { OpenChatRoomController } from "../types";
import { CancelConfirmFooter } from "./CancelConfirmFooter";
import { CountedTextField } from "./CountedTextField";
import { LanguageSelect } from "./LanguageSelect";
import { OpenChatErrorLine } from "./OpenChatErrorLine";
import { OpenChatModal } from "./OpenChatModal";
import { PhotoField } from "./PhotoField";
import { resolvePhotoChoice, UNCHANGED_PHOTO, type PhotoChoice } from "./photoChoice";
import { useDialogSave } from "./useDialogSave";

export interface EditRoomDialogProps {
  ctl: OpenChatRoomController;
  onBack: () => void;
}

export function EditRoomDialog({ ctl, onBack }: EditRoomDialogProps) {
  const { t } = useTranslation();
  const room = ctl.room;
  const [name, setName] = useState(room?.name ?? "");
  const [description, setDescription] = useState(room?.description ?? "");
  const [language, setLanguage] = useState(() =>
    room !== null && room.language !== "" ? room.language : openChatDefaultLanguage(),
  );
  const [photo, setPhoto] = useState<PhotoChoice>(UNCHANGED_PHOTO);
  const trimmedName = name.trim();
  const { error, canSave, save } = useDialogSave(
    trimmedName !== "",
    async () => {
      const path = await resolvePhotoChoice(photo, ctl, "open_chat_room");
      return ctl.updateRoom(trimmedName, description.trim(), language, path);
    },
    onBack,
    "the room",
  );

  const footer = (
    <CancelConfirmFooter confirmText={t("common.save")} canConfirm={canSave} onCancel={onBack} onConfirm={save} />
  );

  return (
    <OpenChatModal title={t("openChat.editRoom")} onClose={onBack} footer={footer} className="oc-edit-room">
      <PhotoField
        currentUrl={room?.avatar_url}
        name={trimmedName === "" ? "?" : trimmedName}
        choice={photo}
        onChange={setPhoto}
      />
      <CountedTextField
        label={t("openChat.roomName")}
        value={name}
        onChange={setName}
        limit={OPEN_CHAT_FIELD_LIMITS.roomName}
        autoFocus
      />
      <CountedTextField
        label={t("openChat.roomDescriptionOptional")}
        value={description}
        onChange={setDescription}
        limit={OPEN_CHAT_FIELD_LIMITS.roomDescription}
        placeholder={t("openChat.roomDescriptionPlaceholder")}
        multiline
      />
      <LanguageSelect value={language} onChange={setLanguage} />
      <OpenChatErrorLine text={error} />
    </OpenChatModal>
  );
}
