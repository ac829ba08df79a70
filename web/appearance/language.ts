// The locale every date and time formatter passes to the web engine, from
// the language the interface is shown in.
import { i18n } from "./i18n";

/** "ko-KR" while the interface speaks Korean, else "en-US". */
export function dateLocale(): string {
  return i18n.language === "ko" ? "ko-KR" : "en-US";
}
