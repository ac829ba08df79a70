// The own profile: photo, nickname, status message, username, e-mail and
// the password dialog. Each field is saved on its own; the app stores every
// user record handed up from here.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import type { User } from "../../server/records";
import { open as openFileDialog } from "../../shell/dialog";
import { readFile } from "../../shell/fs";
import { firstGrapheme } from "../../widgets/channelDisplayName";
import { Crop } from "../../widgets/Crop";
import { useEscapeClose } from "../../widgets/escapeStack";
import { ChangePasswordModal } from "./ChangePasswordModal";
import { ProfileFieldRow } from "./ProfileFieldRow";
import type { EditableField } from "./profileFields";
import { uploadAvatar } from "./uploadAvatar";
import { useFieldEditor } from "./useFieldEditor";
import "./Profile.css";

export interface ProfileProps {
  user: User;
  onClose: () => void;
  onUserUpdate: (user: User) => void;
  isNarrow: boolean;
}

const PHOTO_EXTENSIONS = ["png", "jpg", "jpeg", "webp"];

const FIELD_LABELS: readonly [EditableField, string][] = [
  ["nickname", "profile.nickname"],
  ["status_message", "profile.statusMessage"],
];

export function Profile({ user, onClose, onUserUpdate, isNarrow }: ProfileProps) {
  const { t } = useTranslation();
  const { services } = useApp();
  const rpc = services.realtime.rpc.bind(services.realtime);
  const editor = useFieldEditor(user, rpc, onUserUpdate);
  const [uploading, setUploading] = useState(false);
  const [cropBytes, setCropBytes] = useState<Uint8Array<ArrayBuffer> | null>(null);
  const [passwordOpen, setPasswordOpen] = useState(false);
  const editBlock = useRef<HTMLDivElement>(null);
  useEscapeClose(editor.cancel, editor.field !== null);

  // A press anywhere outside the field being edited ends the editing.
  const { field, cancel } = editor;
  useEffect(() => {
    if (field === null) return;
    const onPress = (event: MouseEvent) => {
      if (event.target instanceof Node && editBlock.current?.contains(event.target)) return;
      cancel();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [field, cancel]);

  const pickPhoto = async () => {
    if (uploading) return;
    try {
      const path = await openFileDialog({
        multiple: false,
        filters: [{ name: t("common.image"), extensions: PHOTO_EXTENSIONS }],
      });
      if (path !== null) setCropBytes(await readFile(path));
    } catch (error) {
      console.warn("[Profile] reading the photo failed:", error);
    }
  };

  const uploadCropped = async (jpeg: Blob) => {
    setCropBytes(null);
    setUploading(true);
    try {
      const next = await uploadAvatar(jpeg, user, { rpc });
      if (next !== null) onUserUpdate(next);
    } finally {
      setUploading(false);
    }
  };

  const avatarPath = user.avatar_url ?? "";
  const rowProps = { editor, editBlock };
  return (
    <div className="profile-detail">
      <div className="profile-detail-header">
        {isNarrow && (
          <button type="button" className="back-button" aria-label={t("common.back")} onClick={onClose}>
            ←
          </button>
        )}
        <div className="profile-detail-title">{t("profile.title")}</div>
      </div>
      <div className="profile-detail-body">
        <button
          type="button"
          className="profile-detail-avatar"
          title={t("profile.changePhoto")}
          onClick={() => void pickPhoto()}
        >
          {avatarPath === "" ? (
            firstGrapheme(user.nickname) || "?"
          ) : (
            <img src={services.storage.getDetailUrl(avatarPath)} alt="" draggable={false} />
          )}
        </button>
        <button type="button" className="profile-change-photo" disabled={uploading} onClick={() => void pickPhoto()}>
          {t(uploading ? "chatBackground.uploading" : "profile.changePhoto")}
        </button>
        <div className="profile-detail-name">{user.nickname}</div>
        {user.status_message !== "" && <div className="profile-detail-status">{user.status_message}</div>}
        <div className="profile-detail-section">
          {FIELD_LABELS.map(([name, label]) => (
            <ProfileFieldRow key={name} field={name} label={t(label)} value={user[name]} {...rowProps} />
          ))}
          <ProfileFieldRow field={null} label={t("common.email")} value={user.email} {...rowProps} />
          <ProfileFieldRow field="username" label={t("profile.username")} value={user.username} {...rowProps} />
          <button
            type="button"
            className="profile-detail-item profile-password-row"
            onClick={() => setPasswordOpen(true)}
          >
            <span className="profile-detail-value">
              {t(user.has_password ? "common.changePassword" : "common.setPassword")}
            </span>
          </button>
        </div>
      </div>
      {cropBytes !== null && (
        <Crop bytes={cropBytes} onCancel={() => setCropBytes(null)} onDone={(jpeg) => void uploadCropped(jpeg)} />
      )}
      {passwordOpen && <ChangePasswordModal hasPassword={user.has_password} onClose={() => setPasswordOpen(false)} />}
    </div>
  );
}
