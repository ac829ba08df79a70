// Opens one test page screen in its own browser context.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { inject } from "vitest";

import { FakeShell, type FakeShellConfig } from "./fakeShell";

export interface ScreenOptions {
  /** The system colour preference the page sees. */
  colorScheme?: "light" | "dark";
  reducedMotion?: "reduce" | "no-preference";
  viewport?: { width: number; height: number };
  /** The fake bridge's configuration; false for a page without a bridge. */
  shell?: FakeShellConfig | false;
  /** More query parameters for the screen. */
  query?: Record<string, string>;
}

export interface OpenScreen {
  page: Page;
  context: BrowserContext;
  /** The fake bridge, or null when opened without one. */
  shell: FakeShell | null;
  /** Uncaught page errors and console errors, as text. */
  errors: string[];
  close(): Promise<void>;
}

export const DEFAULT_VIEWPORT = { width: 1000, height: 700 };

export async function openScreen(browser: Browser, name: string, options: ScreenOptions = {}): Promise<OpenScreen> {
  const context = await browser.newContext({
    viewport: options.viewport ?? DEFAULT_VIEWPORT,
    colorScheme: options.colorScheme ?? "light",
    reducedMotion: options.reducedMotion ?? "no-preference",
  });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  const shell = options.shell === false ? null : await FakeShell.install(page, options.shell ?? {});
  const query = new URLSearchParams({ screen: name, ...options.query });
  await page.goto(`${inject("screensUrl")}/?${query.toString()}`);
  await page.waitForSelector(`html[data-screen-ready="${name}"]`, { state: "attached" });
  return { page, context, shell, errors, close: () => context.close() };
}
