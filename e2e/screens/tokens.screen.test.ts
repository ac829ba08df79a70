// The stylesheet's head in Chromium: token values for every combination of
// the theme attribute and the system preference, live switching, reduced
// motion, the base rules, the fonts and the full-height token under zoom.
import { readdirSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inject } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";
import {
  applyTestZoom,
  COLOUR_TOKENS,
  DERIVED_TOKENS,
  measureFullHeight,
  readBaseRules,
  readTokens,
  rgb,
  setThemeAttribute,
  type Theme,
  type TokenReading,
} from "./harness/tokens";

const browser = useChromium();
const NAMES = [...Object.keys(COLOUR_TOKENS), ...DERIVED_TOKENS];

function expectTheme(reading: TokenReading, theme: Theme): void {
  for (const [name, [light, dark]] of Object.entries(COLOUR_TOKENS)) {
    const value = theme === "light" ? light : dark;
    if (value === null) expect(reading.raw[name], name).toBe("");
    else expect(reading.resolved[name], name).toBe(rgb(value));
  }
  for (const name of DERIVED_TOKENS) expect(reading.resolved[name], name).toBe(reading.expected[name]);
}

describe("design tokens", () => {
  let screen: OpenScreen;
  beforeAll(async () => {
    screen = await openScreen(browser(), "empty");
  });
  afterAll(() => screen.close());

  it.each<{ attribute: Theme | null; system: Theme; theme: Theme; colorScheme: string }>([
    { attribute: null, system: "light", theme: "light", colorScheme: "light dark" },
    { attribute: null, system: "dark", theme: "dark", colorScheme: "light dark" },
    { attribute: "light", system: "light", theme: "light", colorScheme: "light" },
    { attribute: "light", system: "dark", theme: "light", colorScheme: "light" },
    { attribute: "dark", system: "light", theme: "dark", colorScheme: "dark" },
    { attribute: "dark", system: "dark", theme: "dark", colorScheme: "dark" },
  ])(
    "data-theme $attribute on a $system system gives the $theme tokens",
    async ({ attribute, system, theme, colorScheme }) => {
      const { page } = screen;
      await page.emulateMedia({ colorScheme: system });
      await page.evaluate(setThemeAttribute, attribute);
      const reading = await page.evaluate(readTokens, NAMES);
      expect(reading.colorScheme).toBe(colorScheme);
      expectTheme(reading, theme);
    },
  );

  it("follows a change of the system preference at once, without a reload", async () => {
    const { page } = screen;
    await page.evaluate(setThemeAttribute, null);
    await page.emulateMedia({ colorScheme: "dark" });
    const dark = await page.evaluate(readTokens, NAMES);
    await page.emulateMedia({ colorScheme: "light" });
    const light = await page.evaluate(readTokens, NAMES);
    expectTheme(dark, "dark");
    expectTheme(light, "light");
    // The window chrome takes the system's window colour of each scheme.
    expect(dark.resolved["--bg-chrome"]).not.toBe(light.resolved["--bg-chrome"]);
  });

  it("starts the run-time tokens at their defaults", async () => {
    const values = await screen.page.evaluate(() => {
      const style = getComputedStyle(document.documentElement);
      return ["--app-font", "--app-line-height", "--app-zoom", "--text-message-mine", "--input-area-h"].map((name) =>
        style.getPropertyValue(name).trim(),
      );
    });
    expect(values).toEqual(['"Pretendard"', "1.4", "1", "", ""]);
  });

  it.each([
    { motion: "no-preference", bounce: ["msg-jump-bounce", "0.8s", "0.3s"], spin: ["board-media-spin", "0.8s", "0s"] },
    { motion: "reduce", bounce: ["none", "0s", "0s"], spin: ["board-media-spin", "2s", "0s"] },
  ] as const)("with reduced motion $motion: bounce $bounce, media spinner $spin", async ({ motion, bounce, spin }) => {
    const { page } = screen;
    await page.emulateMedia({ reducedMotion: motion });
    const animations = await page.evaluate(() =>
      ["--motion-jump-bounce", "--motion-board-media-spin"].map((token) => {
        const probe = document.createElement("div");
        probe.style.animation = `var(${token})`;
        document.body.appendChild(probe);
        const style = getComputedStyle(probe);
        const used = [style.animationName, style.animationDuration, style.animationDelay];
        probe.remove();
        return used;
      }),
    );
    expect(animations).toEqual([bounce, spin]);
  });
});

describe("base rules", () => {
  it("keep the page from scrolling and text from being selected except where reading or typing", async () => {
    const screen = await openScreen(browser(), "empty");
    try {
      const rules = await screen.page.evaluate(readBaseRules);
      expect(rules).toMatchObject({
        htmlOverflow: "hidden",
        bodyOverflow: "hidden",
        bodyOverscroll: "none",
        select: { div: "none", input: "text", textarea: "text", messageText: "text", editable: "text" },
        imageDrag: "none",
        linkDrag: "none",
        rootFont: { size: "14px", lineHeight: "19.6px", colour: rgb("#111b21"), background: rgb("#f0f2f5") },
      });
      expect(rules.rootFont.family).toMatch(/^Pretendard, Pretendard, -apple-system, /);
      expect(rules.buttonFontFamily).toBe(rules.rootFont.family);
    } finally {
      await screen.close();
    }
  });
});

describe("fonts", () => {
  it("loads the four Pretendard faces from /assets/ under hashed names, with the licence beside them", async () => {
    const screen = await openScreen(browser(), "empty");
    try {
      const loaded = await screen.page.evaluate(async () => {
        const faces = await Promise.all(
          [400, 500, 600, 700].map((weight) => document.fonts.load(`${weight} 14px Pretendard`)),
        );
        return {
          faces: faces.map((list) => list.map((face) => `${face.family} ${face.weight} ${face.status}`)),
          files: performance
            .getEntriesByType("resource")
            .map((entry) => new URL(entry.name).pathname)
            .filter((path) => path.endsWith(".otf"))
            .sort(),
        };
      });
      expect(loaded.faces).toEqual([
        ["Pretendard 400 loaded"],
        ["Pretendard 500 loaded"],
        ["Pretendard 600 loaded"],
        ["Pretendard 700 loaded"],
      ]);
      const hashed = /^\/assets\/Pretendard-(Bold|Medium|Regular|SemiBold)-[\w-]{8}\.otf$/;
      expect(loaded.files.map((path) => hashed.exec(path)?.[1])).toEqual(["Bold", "Medium", "Regular", "SemiBold"]);
      const assets = readdirSync(join(inject("screensDir"), "assets"));
      expect(assets).toContain("Pretendard-LICENSE.txt");
    } finally {
      await screen.close();
    }
  });
});

describe("--app-vh", () => {
  it.each([1, 0.9, 1.15, 1.3])("fills the window at font scale %s", async (zoom) => {
    const screen = await openScreen(browser(), "empty");
    try {
      await screen.page.evaluate(applyTestZoom, zoom);
      const measured = await screen.page.evaluate(measureFullHeight);
      expect(measured.filled).toBeCloseTo(1, 2);
      expect(measured.reachesBottom).toBe(true);
      // Chromium scales 100vh by the body's zoom, so the token divides it out.
      expect(measured.token).toBe(zoom === 1 ? "100vh" : `calc(100vh / ${zoom})`);
    } finally {
      await screen.close();
    }
  });

  it("follows a window resize", async () => {
    const screen = await openScreen(browser(), "empty");
    try {
      await screen.page.evaluate(applyTestZoom, 1.3);
      await screen.page.setViewportSize({ width: 800, height: 520 });
      const measured = await screen.page.evaluate(measureFullHeight);
      expect(measured.filled).toBeCloseTo(1, 2);
      expect(measured.reachesBottom).toBe(true);
    } finally {
      await screen.close();
    }
  });
});
