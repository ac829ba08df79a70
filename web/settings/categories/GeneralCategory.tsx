// General: theme, language, font, text size, typing indicator, messages
// from non-contacts and start at login.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { availableLanguages, currentLanguage } from "../../appearance/language";
import { setTheme, storedTheme, type ThemeChoice } from "../../appearance/theme";
import type { User } from "../../server/records";
import { AutostartRow } from "./AutostartRow";
import { FontChoices } from "./FontChoices";
import { LanguageDialog } from "./LanguageDialog";
import { ActionRow, ToggleRow } from "./SettingRows";
import { TextSizeSlider } from "./TextSizeSlider";
import { useServerSwitch } from "./useServerSwitch";

const THEMES: readonly { choice: ThemeChoice; labelKey: string }[] = [
  { choice: "system", labelKey: "sidebar.themeSystem" },
  { choice: "light", labelKey: "sidebar.themeLight" },
  { choice: "dark", labelKey: "sidebar.themeDark" },
];

/** The native name of the language shown; its code when no name is known. */
export function languageNativeName(code: string): string {
  const languages = availableLanguages();
  const entry = languages.find((language) => language.code === code) ?? languages.find((l) => l.code === "en");
  return entry?.nativeName ?? code;
}

export interface GeneralCategoryProps {
  user: User;
  onUserSettingsChanged: () => void;
}

export function GeneralCategory({ user, onUserSettingsChanged }: GeneralCategoryProps) {
  const { t } = useTranslation();
  const [theme, setThemeChoice] = useState(storedTheme);
  const [language, setLanguageCode] = useState(currentLanguage);
  const [languageOpen, setLanguageOpen] = useState(false);
  const typing = useServerSwitch(user, "show_typing_indicator");
  const nonContacts = useServerSwitch(user, "allow_non_friend_messages", onUserSettingsChanged);

  return (
    <div className="settings-section">
      <h4 className="settings-subsection-title">{t("sidebar.theme")}</h4>
      <div className="settings-theme-options">
        {THEMES.map(({ choice, labelKey }) => (
          <button
            key={choice}
            type="button"
            className={choice === theme ? "settings-theme-btn active" : "settings-theme-btn"}
            onClick={() => {
              setTheme(choice);
              setThemeChoice(choice);
            }}
          >
            {t(labelKey)}
          </button>
        ))}
      </div>

      <ActionRow
        label={t("sidebar.language")}
        detail={languageNativeName(language)}
        onClick={() => setLanguageOpen(true)}
      />

      <h4 className="settings-subsection-title">{t("sidebar.fontFamily")}</h4>
      <FontChoices />

      <h4 className="settings-subsection-title">{t("sidebar.fontSize")}</h4>
      <TextSizeSlider />

      <ToggleRow
        label={t("sidebar.typingIndicator")}
        description={t(typing.on ? "sidebar.typingIndicatorOnDesc" : "sidebar.typingIndicatorOffDesc")}
        checked={typing.on}
        onChange={typing.set}
      />
      <ToggleRow
        label={t("sidebar.allowNonContactMessages")}
        description={t(
          nonContacts.on ? "sidebar.allowNonContactMessagesOnDesc" : "sidebar.allowNonContactMessagesOffDesc",
        )}
        checked={nonContacts.on}
        onChange={nonContacts.set}
      />
      <AutostartRow />

      {languageOpen && (
        <LanguageDialog current={language} onChosen={setLanguageCode} onClose={() => setLanguageOpen(false)} />
      )}
    </div>
  );
}
