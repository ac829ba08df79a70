// Data: clearing this machine's cache of messages and channels (never the
// unsent messages), after a confirmation, with a notice of the outcome.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import { ActionRow } from "./SettingRows";

export function DataCategory() {
  const { t } = useTranslation();
  const { cache } = useApp().services;
  const [confirming, setConfirming] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);

  const clear = () => {
    cache.clearLocalCache({ keepPendingSends: true }).then(
      () => setNotice("sidebar.cacheCleared"),
      (error: unknown) => {
        console.warn("[Settings] clearing the cache failed:", error);
        setNotice("sidebar.clearCacheFailed");
      },
    );
  };

  return (
    <div className="settings-section">
      <ActionRow label={t("sidebar.clearCache")} onClick={() => setConfirming(true)} />
      {confirming && (
        <ConfirmModal
          message={t("sidebar.clearCacheConfirm")}
          confirmLabel={t("common.delete")}
          danger
          onConfirm={clear}
          onClose={() => setConfirming(false)}
        />
      )}
      {notice !== null && (
        <ConfirmModal message={t(notice)} noCancel onConfirm={() => {}} onClose={() => setNotice(null)} />
      )}
    </div>
  );
}
