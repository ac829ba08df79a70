// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { applyBubbleColors, MY_BUBBLE_KEY, OTHER_BUBBLE_KEY, watchBubbleColors } from "./bubbleColors";
import { applyStoredTheme, isDarkTheme, setTheme, storedTheme, THEME_KEY, type ThemeChoice } from "./theme";

/** A system colour preference the test can switch, with change events like the engine's. */
function fakeSystemScheme(initiallyDark: boolean) {
  let dark = initiallyDark;
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal("matchMedia", (text: string) => {
    expect(text).toBe("(prefers-color-scheme: dark)");
    return query;
  });
  return {
    set(next: boolean) {
      dark = next;
      for (const listener of [...listeners]) listener();
    },
    listenerCount: () => listeners.size,
  };
}

const root = document.documentElement;
const tokens = () => ({
  mineBg: root.style.getPropertyValue("--bg-message-mine"),
  mineText: root.style.getPropertyValue("--text-message-mine"),
  otherBg: root.style.getPropertyValue("--bg-message-other"),
  otherText: root.style.getPropertyValue("--text-message-other"),
});
const flushObserver = () => new Promise((resolve) => setTimeout(resolve, 0));

const BLUE_LIGHT = { mineBg: "#007AFF", mineText: "#FFFFFF", otherBg: "#F2F2F7", otherText: "#111B21" };
const BLUE_DARK = { mineBg: "#0A84FF", mineText: "#FFFFFF", otherBg: "#38383D", otherText: "#E9EDEF" };

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute("data-theme");
  root.removeAttribute("style");
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the theme choice", () => {
  it.each<{ stored: string | null; choice: ThemeChoice; attribute: string | null }>([
    { stored: null, choice: "system", attribute: null },
    { stored: "system", choice: "system", attribute: null },
    { stored: "dark", choice: "dark", attribute: "dark" },
    { stored: "light", choice: "light", attribute: "light" },
    { stored: "Dark", choice: "system", attribute: null },
  ])("stored $stored counts as $choice", ({ stored, choice, attribute }) => {
    if (stored !== null) localStorage.setItem(THEME_KEY, stored);
    expect(storedTheme()).toBe(choice);
    applyStoredTheme();
    expect(root.getAttribute("data-theme")).toBe(attribute);
  });

  it("stores a choice and sets the attribute, or removes it for system", () => {
    setTheme("dark");
    expect([localStorage.getItem(THEME_KEY), root.getAttribute("data-theme")]).toEqual(["dark", "dark"]);
    setTheme("system");
    expect([localStorage.getItem(THEME_KEY), root.getAttribute("data-theme")]).toEqual(["system", null]);
  });
});

describe("bubble variants", () => {
  it.each<{ theme: ThemeChoice; systemDark: boolean; dark: boolean }>([
    { theme: "system", systemDark: false, dark: false },
    { theme: "system", systemDark: true, dark: true },
    { theme: "light", systemDark: true, dark: false },
    { theme: "dark", systemDark: false, dark: true },
  ])("theme $theme on a dark system $systemDark paints the dark variant: $dark", ({ theme, systemDark, dark }) => {
    fakeSystemScheme(systemDark);
    setTheme(theme);
    expect(isDarkTheme()).toBe(dark);
    applyBubbleColors("amber", "latte");
    expect(tokens()).toEqual(
      dark
        ? { mineBg: "#D97706", mineText: "#FFFFFF", otherBg: "#57493C", otherText: "#E9EDEF" }
        : { mineBg: "#F59E0B", mineText: "#111B21", otherBg: "#F0E2D2", otherText: "#111B21" },
    );
  });

  it("takes the stored keys, else blue and gray; an unknown key leaves its pair as it was", () => {
    fakeSystemScheme(false);
    applyBubbleColors();
    expect(tokens()).toEqual(BLUE_LIGHT);
    localStorage.setItem(MY_BUBBLE_KEY, "mint");
    localStorage.setItem(OTHER_BUBBLE_KEY, "removed_colour");
    applyBubbleColors();
    expect(tokens()).toEqual({ ...BLUE_LIGHT, mineBg: "#0D9488" });
    applyBubbleColors("softBlue_typo", "softBlue");
    expect(tokens()).toEqual({ ...BLUE_LIGHT, mineBg: "#0D9488", otherBg: "#DEEBFF" });
  });

  it("follows the system preference under system, ignores it under a forced theme, and stops when asked", async () => {
    const system = fakeSystemScheme(false);
    const stop = watchBubbleColors();
    expect(tokens()).toEqual(BLUE_LIGHT);
    system.set(true);
    expect(tokens()).toEqual(BLUE_DARK);

    setTheme("light");
    await flushObserver();
    expect(tokens()).toEqual(BLUE_LIGHT);
    system.set(false);
    system.set(true);
    expect(tokens()).toEqual(BLUE_LIGHT);

    setTheme("dark");
    await flushObserver();
    expect(tokens()).toEqual(BLUE_DARK);
    system.set(false);
    expect(tokens()).toEqual(BLUE_DARK);

    stop();
    expect(system.listenerCount()).toBe(0);
    setTheme("light");
    await flushObserver();
    expect(tokens()).toEqual(BLUE_DARK);
  });
});
