// The stylesheet in the real program (WebKitGTK): the same token table as
// the Chromium screen tests for each theme attribute on a light and on a
// dark desktop, the base rules, the built-in font served from /assets/, and
// a full-height element filling the window at font scales 1.0 and 1.3.
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

import { afterAll, beforeAll, describe, expect, it, type TestContext } from "vitest";

import { waitForBridge } from "./harness/bridge.js";
import type { Json } from "./harness/json.js";
import { programBinary } from "./harness/program.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import {
  applyTestZoom,
  COLOUR_TOKENS,
  DERIVED_TOKENS,
  measureFullHeight,
  readBaseRules,
  readTokens,
  rgb,
  setThemeAttribute,
  type FullHeight,
  type Theme,
  type TokenReading,
} from "./screens/harness/tokens.js";

const session = useTestSession();
const NAMES = [...Object.keys(COLOUR_TOKENS), ...DERIVED_TOKENS];

// GTK reads the dark preference from settings.ini at start, and WebKitGTK
// answers prefers-color-scheme from it.
function setDesktopTheme(theme: Theme): void {
  const dir = join(session().home.configHome, "gtk-3.0");
  mkdirSync(dir, { recursive: true });
  const file = join(dir, "settings.ini");
  if (theme === "dark") writeFileSync(file, "[Settings]\ngtk-application-prefer-dark-theme=1\n");
  else rmSync(file, { force: true });
}

/** Runs a page function (see screens/harness/tokens.ts) in the program's page. */
async function inPage<A extends Json[], R>(
  driven: WebDriverSession,
  fn: (...args: A) => R,
  ...args: A
): Promise<Awaited<R>> {
  const answer = (await driven.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     Promise.resolve().then(() => (${fn.toString()}).apply(null, args))
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`,
    args,
  )) as { ok: true; value: Awaited<R> } | { ok: false; error: string };
  if (!answer.ok) throw new Error(`page function ${fn.name} failed: ${answer.error}`);
  return answer.value;
}

/** The front-end the program under test was built with, when it was not built from web/. */
function prebuiltFrontEnd(): string | null {
  try {
    const cache = readFileSync(join(dirname(dirname(programBinary())), "CMakeCache.txt"), "utf8");
    return /^HALVOREN_WEB_DIST:PATH=(.+)$/m.exec(cache)?.[1] ?? null;
  } catch {
    return null;
  }
}

/**
 * Stops the file's tests (skipped, with the reason) when the program was
 * deliberately built with a stand-in front-end that has no stylesheet;
 * a program built from web/ without the tokens fails instead.
 */
async function requireStylesheet(driven: WebDriverSession, context: TestContext): Promise<void> {
  const reading = await inPage(driven, readTokens, ["--bg-primary"]);
  if (reading.raw["--bg-primary"] !== "") return;
  const prebuilt = prebuiltFrontEnd();
  if (prebuilt !== null) context.skip(`the program under test serves the stand-in front-end ${prebuilt}`);
  throw new Error("the program's page has no design tokens: the stylesheet did not load");
}

// The page replaces the stylesheet's bubble tokens with the user's bubble
// colours (blue and gray until the server says otherwise), in the variant of
// the theme that shows.
const RUN_TIME_BUBBLES: Record<string, [string, string]> = {
  "--bg-message-mine": ["#007AFF", "#0A84FF"],
  "--bg-message-other": ["#F2F2F7", "#38383D"],
};

function expectTheme(reading: TokenReading, theme: Theme): void {
  for (const [name, [light, dark]] of Object.entries({ ...COLOUR_TOKENS, ...RUN_TIME_BUBBLES })) {
    const value = theme === "light" ? light : dark;
    if (value === null) expect(reading.raw[name], name).toBe("");
    else expect(reading.resolved[name], name).toBe(rgb(value));
  }
  for (const name of DERIVED_TOKENS) expect(reading.resolved[name], name).toBe(reading.expected[name]);
}

describe.each<Theme>(["light", "dark"])("on a %s desktop", (desktop) => {
  let driven: WebDriverSession;

  beforeAll(async () => {
    setDesktopTheme(desktop);
    driven = await session().openProgram();
    await waitForBridge(driven);
  });

  afterAll(async () => {
    if (driven) await session().closeProgram(driven);
  });

  it("the page sees the desktop's colour preference", async (context) => {
    await requireStylesheet(driven, context);
    const dark = await driven.executeSync('return matchMedia("(prefers-color-scheme: dark)").matches;');
    expect(dark).toBe(desktop === "dark");
  });

  it.for<{ attribute: Theme | null; colorScheme: string }>([
    { attribute: null, colorScheme: "light dark" },
    { attribute: "light", colorScheme: "light" },
    { attribute: "dark", colorScheme: "dark" },
  ])("data-theme $attribute gives the expected tokens", async ({ attribute, colorScheme }, context) => {
    await requireStylesheet(driven, context);
    await inPage(driven, setThemeAttribute, attribute);
    const reading = await inPage(driven, readTokens, NAMES);
    expect(reading.colorScheme).toBe(colorScheme);
    expectTheme(reading, attribute ?? desktop);
  });
});

describe("the stylesheet in WebKitGTK", () => {
  let driven: WebDriverSession;

  beforeAll(async () => {
    setDesktopTheme("light");
    driven = await session().openProgram();
    await waitForBridge(driven);
  });

  afterAll(async () => {
    if (driven) await session().closeProgram(driven);
  });

  it.for([1, 1.3, 1])("a full-height element fills the window at font scale %s", async (zoom, context) => {
    await requireStylesheet(driven, context);
    await inPage(driven, applyTestZoom, zoom);
    const measured: FullHeight = await inPage(driven, measureFullHeight);
    expect(measured.filled).toBeCloseTo(1, 2);
    expect(measured.reachesBottom).toBe(true);
    // Under the body's zoom WebKitGTK's 100vh already is the window's height.
    expect(measured.token).toBe("100vh");
  });

  it("keeps the page from scrolling and text unselectable except where reading or typing", async (context) => {
    await requireStylesheet(driven, context);
    const rules = await inPage(driven, readBaseRules);
    expect(rules).toMatchObject({
      htmlOverflow: "hidden",
      bodyOverflow: "hidden",
      select: { div: "none", input: "text", textarea: "text", messageText: "text", editable: "text" },
      imageDrag: "none",
      linkDrag: "none",
      rootFont: { size: "14px", colour: rgb("#111b21"), background: rgb("#f0f2f5") },
    });
    expect(rules.rootFont.family).toMatch(/^Pretendard, Pretendard, -apple-system, /);
  });

  it("draws with the four Pretendard faces served from /assets/", async (context) => {
    await requireStylesheet(driven, context);
    const faces = await inPage(driven, async () => {
      const loaded = await Promise.all(
        [400, 500, 600, 700].map((weight) => document.fonts.load(`${weight} 14px Pretendard`)),
      );
      return loaded.map((list) => list.map((face) => `${face.weight} ${face.status}`).join());
    });
    expect(faces).toEqual(["400 loaded", "500 loaded", "600 loaded", "700 loaded"]);
  });
});
