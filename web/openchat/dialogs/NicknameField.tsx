// The nickname box of joining a room and of one's own room profile: typing
// clears the last refusal, Enter sends the form.
import { useTranslation } from "react-i18next";

import { OPEN_CHAT_FIELD_LIMITS } from "../limits";
import { CountedTextField } from "./CountedTextField";

export interface NicknameFieldProps {
  value: string;
  onChange: (value: string) => void;
  onClearError: () => void;
  onEnter: () => void;
}

export function NicknameField({ value, onChange, onClearError, onEnter }: NicknameFieldProps) {
  const { t } = useTranslation();
  return (
    <CountedTextField
      label={t("openChat.nickname")}
      value={value}
      onChange={(next) => {
        onChange(next);
        onClearError();
      }}
      limit={OPEN_CHAT_FIELD_LIMITS.nickname}
      autoFocus
      onEnter={onEnter}
    />
  );
}
