// The language list: a choice takes effect at once and the dialog stays
// open, so the user sees the new texts before closing it.
import { useTranslation } from "react-i18next";

import { availableLanguages, setLanguage } from "../../appearance/language";
import { closeOnBackdropPress } from "../../widgets/backdrop";
import { useEscapeClose } from "../../widgets/escapeStack";

export interface LanguageDialogProps {
  current: string;
  onChosen: (code: string) => void;
  onClose: () => void;
}

export function LanguageDialog({ current, onChosen, onClose }: LanguageDialogProps) {
  const { t } = useTranslation();
  useEscapeClose(onClose);
  const choose = (code: string) => {
    onChosen(code);
    setLanguage(code).catch((error: unknown) => console.warn("[Settings] the language could not be set:", error));
  };
  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content language-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t("sidebar.language")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">
          {availableLanguages().map((language) => (
            <button
              key={language.code}
              type="button"
              className={language.code === current ? "settings-lang-row active" : "settings-lang-row"}
              onClick={() => choose(language.code)}
            >
              <span className="settings-lang-text">
                <span className="settings-lang-name">{language.name}</span>
                <span className="settings-lang-native">{language.nativeName}</span>
              </span>
              {language.code === current && <span className="settings-lang-check">✓</span>}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
