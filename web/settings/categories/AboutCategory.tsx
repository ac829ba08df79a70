// About: the version, the update when one waits, feedback, the web site,
// the legal pages and the open-source notices.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { sitePageUrl } from "../../appearance/language";
import { webSiteUrl } from "../../server/serverConfig";
import { getVersion } from "../../shell/app";
import { LicensesModal } from "../licenses/LicensesModal";
import { openExternal } from "../openExternal";
import { versionText } from "../preferences";
import { FeedbackDialog } from "../safety/FeedbackDialog";
import { ActionRow, InfoRow } from "./SettingRows";

function siteHost(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}

export interface AboutCategoryProps {
  updateAvailable: { version: string } | null;
  onUpdateClick?: () => void;
}

export function AboutCategory({ updateAvailable, onUpdateClick }: AboutCategoryProps) {
  const { t } = useTranslation();
  const [version, setVersion] = useState<string | null>(null);
  const [dialog, setDialog] = useState<"feedback" | "licenses" | null>(null);
  const site = webSiteUrl();

  useEffect(() => {
    let live = true;
    getVersion().then(
      (value) => {
        if (live) setVersion(value);
      },
      (error: unknown) => console.warn("[Settings] the version could not be read:", error),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="settings-section">
      <InfoRow label={t("sidebar.appVersion")} value={versionText(version)} />
      {updateAvailable !== null && onUpdateClick !== undefined && (
        <ActionRow
          label={t("sidebar.updateVersion", { version: updateAvailable.version })}
          detail={t("sidebar.restart")}
          title={t("sidebar.updateRestartTooltip", { version: updateAvailable.version })}
          onClick={onUpdateClick}
        />
      )}
      <ActionRow label={t("settings.sendFeedback")} onClick={() => setDialog("feedback")} />
      <ActionRow label={t("settings.website")} detail={siteHost(site)} onClick={() => void openExternal(site)} />
      <ActionRow label={t("sidebar.termsOfService")} onClick={() => void openExternal(sitePageUrl("terms"))} />
      <ActionRow label={t("sidebar.privacyPolicy")} onClick={() => void openExternal(sitePageUrl("privacy"))} />
      <ActionRow label={t("settings.openSourceLicenses")} onClick={() => setDialog("licenses")} />
      {dialog === "feedback" && <FeedbackDialog onClose={() => setDialog(null)} />}
      {dialog === "licenses" && <LicensesModal onClose={() => setDialog(null)} />}
    </div>
  );
}
