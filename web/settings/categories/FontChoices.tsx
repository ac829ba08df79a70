// The font buttons: a choice is marked at once; a font still downloading
// is disabled with its state, and a failed download keeps its mark until
// a font is chosen again.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { getFontManifest } from "../../appearance/fontManifestCache";
import { onFontsChanged } from "../../appearance/fontChanges";
import { chooseFont, fontPreviewStyle, getFontKey, isFontReady } from "../../appearance/fonts";
import { fontLabel } from "./fontLabel";

export function FontChoices() {
  const { t, i18n } = useTranslation();
  const [chosen, setChosen] = useState(getFontKey);
  const [pending, setPending] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [, redraw] = useState(0);

  useEffect(() => onFontsChanged(() => redraw((n) => n + 1)), []);

  const choose = (key: string) => {
    setChosen(key);
    setFailed(null);
    setPending(key);
    void chooseFont(key).then((ready) => {
      setPending((current) => (current === key ? null : current));
      if (!ready) setFailed(key);
    });
  };

  return (
    <div className="settings-theme-options">
      {getFontManifest().fonts.map((font) => {
        const ready = isFontReady(font);
        const downloading = pending === font.key && !ready;
        const state = downloading
          ? t("sidebar.fontDownloading")
          : failed === font.key && !ready
            ? t("sidebar.fontDownloadFailed")
            : null;
        return (
          <button
            key={font.key}
            type="button"
            className={font.key === chosen ? "settings-theme-btn active" : "settings-theme-btn"}
            style={fontPreviewStyle(font)}
            disabled={downloading}
            onClick={() => choose(font.key)}
          >
            {fontLabel(font, i18n.language, t)}
            {state !== null && <span className="settings-font-state">{` · ${state}`}</span>}
          </button>
        );
      })}
    </div>
  );
}
