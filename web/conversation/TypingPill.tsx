// Who else is typing in the open channel, in a pill above the composer.
import { useTranslation } from "react-i18next";

import { typingPillText } from "./typing";
import "./TypingPill.css";

export interface TypingPillProps {
  /** User id -> nickname, in the order they started typing. */
  typingUsers: Readonly<Record<string, string>>;
}

export function TypingPill({ typingUsers }: TypingPillProps) {
  const { t } = useTranslation();
  const text = typingPillText(Object.values(typingUsers));
  if (text === null) return null;
  return (
    <div className="typing-indicator" aria-live="polite">
      <span className="typing-indicator-pill">{t(text.key, text.values)}</span>
    </div>
  );
}
