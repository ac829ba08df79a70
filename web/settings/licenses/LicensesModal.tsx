// The open-source notices: a list of what ships, and one item's notice,
// changes, home page and full licence text. Escape steps back from an item
// before it closes the dialog.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { closeOnBackdropPress } from "../../widgets/backdrop";
import { useEscapeClose } from "../../widgets/escapeStack";
import { openExternal } from "../openExternal";
import { LICENSE_GROUPS, localText, type LicenseItem } from "./licenseItems";
import { licenseText } from "./licenseTexts";

function ItemDetail({ item, language }: { item: LicenseItem; language: string }) {
  const { t } = useTranslation();
  return (
    <div className="licenses-detail">
      <p className="licenses-rights">{item.rights}</p>
      {item.modifications !== undefined && (
        <>
          <h4 className="settings-subsection-title">{t("licenses.modifications")}</h4>
          <p className="licenses-note">{localText(item.modifications, language)}</p>
        </>
      )}
      <button type="button" className="licenses-link" onClick={() => void openExternal(item.homepage)}>
        {t("licenses.projectHomepage")}
      </button>
      <h4 className="settings-subsection-title">{t("licenses.licenseText")}</h4>
      <pre className="licenses-text">{licenseText(item.license)}</pre>
    </div>
  );
}

export function LicensesModal({ onClose }: { onClose: () => void }) {
  const { t, i18n } = useTranslation();
  const [item, setItem] = useState<LicenseItem | null>(null);
  const back = () => setItem(null);
  useEscapeClose(item === null ? onClose : back);

  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content licenses-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{item === null ? t("settings.openSourceLicenses") : item.name}</h3>
        </div>
        <div className="modal-body">
          {item === null ? (
            <>
              <p className="licenses-intro">{t("licenses.intro")}</p>
              {LICENSE_GROUPS.map((group) => (
                <section key={group.id} className="licenses-group">
                  <h4 className="settings-subsection-title">{localText(group.title, i18n.language)}</h4>
                  {group.items.map((entry) => (
                    <button key={entry.name} type="button" className="licenses-row" onClick={() => setItem(entry)}>
                      <span className="licenses-name">{entry.name}</span>
                      <span className="licenses-id">{entry.license}</span>
                    </button>
                  ))}
                </section>
              ))}
            </>
          ) : (
            <ItemDetail item={item} language={i18n.language} />
          )}
        </div>
        <div className="modal-footer">
          {item !== null && (
            <button type="button" className="cancel" onClick={back}>
              {t("common.back")}
            </button>
          )}
          <button type="button" className="primary" onClick={onClose}>
            {t("common.close")}
          </button>
        </div>
      </div>
    </div>
  );
}
