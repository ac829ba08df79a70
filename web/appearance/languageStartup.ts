// The language's part of the page's start: before the first screen the
// translator speaks the chosen language with its stored pack, and the tray
// menu and the document follow it; the pack manifest is refreshed after.
import { initTranslator, i18n, preloadCatalogue } from "./i18n";
import { applyDocumentLanguage, getLanguageSetting, resolveLanguage, updateTrayLabels } from "./language";
import { applyStoredLanguagePacks, refreshLanguagePacks } from "./languagePacks";

let started: Promise<void> | undefined;

/**
 * Starts the translator in the stored (or the system's) language, once.
 * Resolves when the first screen can be drawn; the refresh of the
 * downloaded languages goes on in the background.
 */
export function startLanguage(): Promise<void> {
  started ??= start();
  return started;
}

async function start(): Promise<void> {
  const language = resolveLanguage(getLanguageSetting());
  preloadCatalogue(language);
  i18n.on("languageChanged", () => {
    void updateTrayLabels();
    applyDocumentLanguage();
  });
  await initTranslator(language);
  applyStoredLanguagePacks();
  void updateTrayLabels();
  applyDocumentLanguage();
  // A new pack may carry the tray texts of the chosen language.
  void refreshLanguagePacks().finally(() => void updateTrayLabels());
}
