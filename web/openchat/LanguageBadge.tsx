// Shared by every open-chat screen.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the store's owner */
export interface LanguageBadgeProps {
  code: string | null | undefined;
}

export function LanguageBadge(_props: LanguageBadgeProps) {
  return null;
}
