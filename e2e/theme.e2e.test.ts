// The stored theme in the real program (WebKitGTK) on a light desktop: a
// page loaded with "dark" stored has the dark tokens and the dark variants
// of the bubble colours from its start, with no step that waits for the
// application; "system" keeps the desktop's light theme.
import { rmSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitForBridge } from "./harness/bridge.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import { COLOUR_TOKENS, readTokens, rgb, type TokenReading } from "./screens/harness/tokens.js";

const session = useTestSession();
const BUBBLE_TOKENS = ["--bg-message-mine", "--text-message-mine", "--bg-message-other", "--text-message-other"];
const THEME_TOKENS = Object.keys(COLOUR_TOKENS).filter((name) => !BUBBLE_TOKENS.includes(name));

interface FreshPage {
  attribute: string | null;
  /** Whether the application had drawn into #root when the page was read. */
  rootRendered: boolean;
  tokens: TokenReading;
}

/** Stores the choices, loads the page afresh and reads it once the application has drawn. */
async function loadWith(driven: WebDriverSession, stored: Record<string, string>): Promise<FreshPage> {
  await driven.executeSync(
    `localStorage.clear();
     for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
     window.__oldPage = true;
     location.reload();`,
    [stored],
  );
  await waitFor(
    async () =>
      (await driven.executeSync(
        'return !window.__oldPage && document.readyState === "complete" && document.getElementById("root")?.childElementCount > 0;',
      )) === true,
    { timeoutMs: 20_000, intervalMs: 100, what: "the reloaded page to draw" },
  );
  await waitForBridge(driven);
  const page = (await driven.executeSync(
    `const readTokens = ${readTokens.toString()};
     return {
       attribute: document.documentElement.getAttribute("data-theme"),
       rootRendered: document.getElementById("root").childElementCount > 0,
       tokens: readTokens(arguments[0]),
     };`,
    [[...THEME_TOKENS, ...BUBBLE_TOKENS]],
  )) as FreshPage;
  return page;
}

describe("on a light desktop", () => {
  let driven: WebDriverSession;

  beforeAll(async () => {
    rmSync(join(session().home.configHome, "gtk-3.0", "settings.ini"), { force: true });
    driven = await session().openProgram();
    await waitForBridge(driven);
  });

  afterAll(async () => {
    if (driven) await session().closeProgram(driven);
  });

  it.each([
    {
      theme: "dark",
      attribute: "dark",
      tokens: 1,
      bubbles: { mine: ["#14B8A6", "#111B21"], other: ["#57493C", "#E9EDEF"] },
    },
    {
      theme: "system",
      attribute: null,
      tokens: 0,
      bubbles: { mine: ["#0D9488", "#FFFFFF"], other: ["#F0E2D2", "#111B21"] },
    },
  ] as const)("a stored $theme theme is drawn from the page's start", async ({ theme, attribute, tokens, bubbles }) => {
    const page = await loadWith(driven, {
      halvoren_theme: theme,
      halvoren_my_bubble: "mint",
      halvoren_other_bubble: "latte",
    });
    expect(page.rootRendered).toBe(true);
    expect(page.attribute).toBe(attribute);
    expect(page.tokens.colorScheme).toBe(theme === "dark" ? "dark" : "light dark");
    for (const name of THEME_TOKENS) {
      const value = COLOUR_TOKENS[name]?.[tokens] ?? null;
      if (value === null) expect(page.tokens.raw[name], name).toBe("");
      else expect(page.tokens.resolved[name], name).toBe(rgb(value));
    }
    expect(BUBBLE_TOKENS.map((name) => page.tokens.resolved[name])).toEqual(
      [...bubbles.mine, ...bubbles.other].map(rgb),
    );
  });
});
