// The room languages, in the order the selects list them.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the store's owner */
export const OPEN_CHAT_LANGUAGE_OPTIONS: readonly { code: string; name: string }[] = [];

/** The native name; an unknown code as itself; "" for none. */
export function languageDisplayName(_code: string | null | undefined): string {
  return "";
}

/** The UI language when it is a room language, else its base when that is one, else "en". */
export function openChatDefaultLanguage(): string {
  return "en";
}
