// The room's main language, from the fixed list of room languages.
import { useId } from "react";
import { useTranslation } from "react-i18next";

import { OPEN_CHAT_LANGUAGE_OPTIONS } from "../languages";

export interface LanguageSelectProps {
  value: string;
  onChange: (code: string) => void;
  hint?: boolean;
}

export function LanguageSelect({ value, onChange, hint = true }: LanguageSelectProps) {
  const { t } = useTranslation();
  const id = useId();
  return (
    <div className="oc-field">
      <label htmlFor={id}>{t("openChat.language")}</label>
      <select
        id={id}
        className="modal-input oc-select"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      >
        {OPEN_CHAT_LANGUAGE_OPTIONS.map((option) => (
          <option key={option.code} value={option.code}>
            {option.name}
          </option>
        ))}
      </select>
      {hint && <p className="oc-hint">{t("openChat.languageHint")}</p>}
    </div>
  );
}
