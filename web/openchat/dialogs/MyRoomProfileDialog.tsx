// The user's own profile in one room: its photo and nickname.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatRoomController } from "../types";
import { CancelConfirmFooter } from "./CancelConfirmFooter";
import { NicknameField } from "./NicknameField";
import { OpenChatErrorLine } from "./OpenChatErrorLine";
import { OpenChatModal } from "./OpenChatModal";
import { PhotoField } from "./PhotoField";
import { accountAvatarUrl, resolvePhotoChoice, UNCHANGED_PHOTO, type PhotoChoice } from "./photoChoice";
import { useDialogSave } from "./useDialogSave";

export interface MyRoomProfileDialogProps {
  ctl: OpenChatRoomController;
  onBack: () => void;
}

export function MyRoomProfileDialog({ ctl, onBack }: MyRoomProfileDialogProps) {
  const { t } = useTranslation();
  const [nickname, setNickname] = useState(ctl.me?.nickname ?? "");
  const [photo, setPhoto] = useState<PhotoChoice>(UNCHANGED_PHOTO);
  const trimmed = nickname.trim();
  const { error, setError, canSave, save } = useDialogSave(
    trimmed !== "",
    async () => {
      const path = await resolvePhotoChoice(photo, ctl, "open_chat_avatar");
      return ctl.changeProfile(trimmed, path);
    },
    onBack,
    "the room profile",
  );

  const footer = (
    <CancelConfirmFooter confirmText={t("common.save")} canConfirm={canSave} onCancel={onBack} onConfirm={save} />
  );

  return (
    <OpenChatModal title={t("openChat.myProfileInRoom")} onClose={onBack} footer={footer} className="oc-profile">
      <PhotoField
        currentUrl={ctl.me?.avatar_url}
        name={trimmed === "" ? "?" : trimmed}
        choice={photo}
        onChange={setPhoto}
        importUrl={accountAvatarUrl()}
      />
      <NicknameField value={nickname} onChange={setNickname} onClearError={() => setError("")} onEnter={save} />
      <p className="oc-hint">{t("openChat.changeNicknameHint")}</p>
      <OpenChatErrorLine text={error} />
    </OpenChatModal>
  );
}
