// The settings tab's body: the own profile card, the categories, sign-out.
import { SignOut } from "@phosphor-icons/react";
import clsx from "clsx";
import { useState } from "react";
import { useTranslation } from "react-i18next";

import type { User } from "../server/records";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { OwnAvatar } from "./OwnAvatar";
import "./SettingsMenu.css";
import { SETTINGS_CATEGORIES } from "./sidebarTabs";

const OWN_AVATAR_THUMBNAIL_PX = 120;
const ICON_PX = 20;

export interface SettingsMenuProps {
  currentUser: User;
  selectedCategory: string;
  profileSelected: boolean;
  onShowProfile: () => void;
  onSelectCategory: (id: string) => void;
  onLogout: () => void;
}

export function SettingsMenu({
  currentUser,
  selectedCategory,
  profileSelected,
  onShowProfile,
  onSelectCategory,
  onLogout,
}: SettingsMenuProps) {
  const { t } = useTranslation();
  const [confirmLogout, setConfirmLogout] = useState(false);
  const statusMessage = currentUser.status_message.trim();
  const username = currentUser.username.trim();
  const nickname = currentUser.nickname.trim();

  return (
    <div className="settings-content">
      <button
        type="button"
        className={clsx("settings-profile-card", profileSelected && "active")}
        onClick={onShowProfile}
      >
        <span className="settings-profile-avatar">
          <OwnAvatar user={currentUser} thumbnailPx={OWN_AVATAR_THUMBNAIL_PX} />
        </span>
        <span className="settings-profile-text">
          <span className="settings-profile-name">{nickname === "" ? t("sidebar.unknown") : nickname}</span>
          {statusMessage !== "" && <span className="settings-profile-status">{statusMessage}</span>}
          {username !== "" && <span className="settings-profile-username">@{username}</span>}
        </span>
        <span className="settings-profile-arrow" aria-hidden="true">
          ›
        </span>
      </button>
      <div className="settings-menu">
        {SETTINGS_CATEGORIES.map(({ id, labelKey, icon: Icon }) => (
          <button
            key={id}
            type="button"
            className={clsx("settings-menu-item", !profileSelected && id === selectedCategory && "active")}
            data-category={id}
            onClick={() => onSelectCategory(id)}
          >
            <Icon size={ICON_PX} />
            <span>{t(labelKey)}</span>
          </button>
        ))}
      </div>
      <div className="settings-menu settings-menu-logout">
        <button type="button" className="settings-menu-item danger" onClick={() => setConfirmLogout(true)}>
          <SignOut size={ICON_PX} />
          <span>{t("profile.logout")}</span>
        </button>
      </div>
      {confirmLogout && (
        <ConfirmModal
          message={t("profile.logoutConfirm")}
          confirmLabel={t("profile.logout")}
          danger
          onConfirm={onLogout}
          onClose={() => setConfirmLogout(false)}
        />
      )}
    </div>
  );
}
