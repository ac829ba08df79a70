// A room's language as its native name in a small outlined label.
import { useTranslation } from "react-i18next";
import { languageDisplayName } from "./languages";
import "./openChatShared.css";

export interface LanguageBadgeProps {
  code: string | null | undefined;
}

export function LanguageBadge({ code }: LanguageBadgeProps) {
  const { t } = useTranslation();
  const name = languageDisplayName(code);
  if (name === "") return null;
  return (
    <span className="oc-lang" aria-label={t("openChat.languageBadgeA11yFormat", { a: name })}>
      {name}
    </span>
  );
}
