// Which language the UI font is chosen for. The language module keeps the
// root element's `lang` in step with the chosen language; a stored choice
// that names a language is taken as well, so the font is right from the
// first paint even before that module has set the attribute.

const LANGUAGE_KEY = "halvoren_language";

export function fontLanguage(doc: Document = document): string {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(LANGUAGE_KEY);
  } catch {
    // No web storage: the attribute alone decides.
  }
  if (stored !== null && stored !== "" && stored !== "system") return stored;
  return doc.documentElement.lang;
}
