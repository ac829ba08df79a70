// The light, dark or system theme: kept on this device and shown through
// `data-theme` on the root element (absent: the system's preference).
export type ThemeChoice = "system" | "light" | "dark";

export const THEME_KEY = "halvoren_theme";

function readStored(): string | null {
  try {
    return localStorage.getItem(THEME_KEY);
  } catch {
    return null;
  }
}

/** The stored choice; absent or unknown counts as "system". */
export function storedTheme(): ThemeChoice {
  const value = readStored();
  return value === "light" || value === "dark" ? value : "system";
}

/** Sets the attribute for "light" and "dark", removes it for "system". */
export function applyTheme(choice: ThemeChoice, root: HTMLElement = document.documentElement): void {
  if (choice === "system") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", choice);
}

/** Run before anything is drawn, so the first paint already has the chosen theme. */
export function applyStoredTheme(): void {
  const choice = storedTheme();
  if (choice !== "system") applyTheme(choice);
}

/** The settings panel's choice: stored and shown at once. */
export function setTheme(choice: ThemeChoice): void {
  try {
    localStorage.setItem(THEME_KEY, choice);
  } catch (error) {
    console.warn("[Theme] could not store the theme:", error);
  }
  applyTheme(choice);
}

export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** "dark" yes, "light" no, absent: the system's preference. */
export function isDarkTheme(): boolean {
  const attribute = document.documentElement.getAttribute("data-theme");
  if (attribute === "dark") return true;
  if (attribute === "light") return false;
  return typeof matchMedia === "function" && matchMedia(DARK_SCHEME_QUERY).matches;
}
