// The banner above the tab bar while a newer version waits to be installed.
import { useTranslation } from "react-i18next";

import "./UpdateBanner.css";

export interface UpdateBannerProps {
  version: string;
  onClick: () => void;
}

export function UpdateBanner({ version, onClick }: UpdateBannerProps) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className="sidebar-update-banner"
      title={t("sidebar.updateRestartTooltip", { version })}
      onClick={onClick}
    >
      <span className="sidebar-update-dot" />
      <span className="sidebar-update-text">{t("sidebar.updateVersion", { version })}</span>
      <span className="sidebar-update-hint">{t("sidebar.restart")}</span>
    </button>
  );
}
