// The UI font: which one is chosen, what the style sheet is told, and the
// start-up order (what is ready now, then the manifest refresh and the
// chosen font's load). Japanese, Chinese and Thai text is drawn in the
// platform's own fonts unless a downloaded font was chosen.
import { indexedDbFontCache } from "./fontCache";
import { notifyFontsChanged } from "./fontChanges";
import { storageFetch } from "./storageFetch";
import { addDocumentFace, createFontLoader } from "./fontLoader";
import { currentFontManifest, refreshFontManifest } from "./fontManifestCache";
import { DEFAULT_FONT_METRICS, findFont, type FontEntry } from "./fontManifest";
import { applyStoredFontScale } from "./fontScale";
import { verifyFontFile } from "./fontVerify";
import { getLanguageSetting, onDocumentLanguage, resolveLanguage } from "./language";

export const FONT_FAMILY_KEY = "halvoren_font_family";

export const SYSTEM_FONT_LANGUAGES: ReadonlySet<string> = new Set(["ja", "zh-Hans", "zh-Hant", "th"]);
export const SYSTEM_FONT_STACK =
  '-apple-system, BlinkMacSystemFont, "Hiragino Sans", "PingFang SC", "PingFang TC", "Thonburi", "Segoe UI", ' +
  '"Yu Gothic UI", "Microsoft YaHei UI", "Microsoft JhengHei UI", "Leelawadee UI", sans-serif';

const loader = createFontLoader({
  fetchFile: (url) => storageFetch(url),
  cache: indexedDbFontCache(),
  verify: (bytes, size, sha256) => verifyFontFile(bytes, size, sha256),
  addFace: addDocumentFace,
  changed: notifyFontsChanged,
});

export const { isFontReady, loadFont } = loader;

export function getFontKey(): string {
  try {
    return localStorage.getItem(FONT_FAMILY_KEY) ?? "default";
  } catch {
    return "default";
  }
}

export function currentFont(): FontEntry {
  return findFont(currentFontManifest(), getFontKey());
}

export function defaultFontFamily(): string {
  // The stored choice rather than the translator's language: the font is
  // right from the first paint, before the texts have loaded.
  return SYSTEM_FONT_LANGUAGES.has(resolveLanguage(getLanguageSetting())) ? SYSTEM_FONT_STACK : '"Pretendard"';
}

export function applyFontCss(font: FontEntry, ready: boolean): void {
  const root = document.documentElement.style;
  const body = document.body.style;
  if (ready) {
    root.setProperty("--app-font", font.bundled ? defaultFontFamily() : `"${font.cssFamily}"`);
    body.setProperty("font-size-adjust", font.metrics.desktop.fontSizeAdjust);
    root.setProperty("--app-line-height", font.metrics.desktop.lineHeight);
  } else {
    root.setProperty("--app-font", defaultFontFamily());
    body.setProperty("font-size-adjust", DEFAULT_FONT_METRICS.fontSizeAdjust);
    root.setProperty("--app-line-height", DEFAULT_FONT_METRICS.lineHeight);
  }
}

export function applyCurrentFont(): void {
  const font = currentFont();
  applyFontCss(font, isFontReady(font));
}

/** Counts the choices, so that a download that ends after a later choice does not apply its font. */
let choices = 0;

/** Stores the choice, shows the default font until the chosen one is loaded; true when it is ready. */
export async function chooseFont(key: string): Promise<boolean> {
  choices += 1;
  const choice = choices;
  try {
    localStorage.setItem(FONT_FAMILY_KEY, key);
  } catch (error) {
    console.warn("[Font] the font choice could not be stored:", error);
  }
  const font = findFont(currentFontManifest(), key);
  applyCurrentFont();
  const ready = await loadFont(font);
  // A font chosen while this one loaded wins.
  if (choice === choices) applyFontCss(font, ready);
  return ready;
}

export async function initFonts(): Promise<void> {
  applyCurrentFont();
  await refreshFontManifest();
  const font = currentFont();
  notifyFontsChanged();
  // A font chosen while this one loaded wins.
  if (!isFontReady(font) && (await loadFont(font)) && currentFont().key === font.key) applyFontCss(font, true);
}

/** The style of a font's sample line in the font list. */
export function fontPreviewStyle(font: FontEntry): { fontFamily: string; fontSizeAdjust: string } {
  if (!isFontReady(font)) return { fontFamily: '"Pretendard", sans-serif', fontSizeAdjust: "none" };
  return {
    fontFamily: `"${font.cssFamily}", "Pretendard", sans-serif`,
    fontSizeAdjust: font.metrics.desktop.fontSizeAdjust,
  };
}

/** The page's start: the stored scale and the font that is ready now, then the refresh and the chosen font's load. */
export function startFonts(): void {
  applyStoredFontScale();
  applyCurrentFont();
  onDocumentLanguage(() => applyCurrentFont());
  void initFonts().catch((error: unknown) => {
    console.warn("[Font] font start-up failed:", error);
  });
}
