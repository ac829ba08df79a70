// The page's start: the stored theme (at once), the stored font scale and UI
// font, the storage client, then (main window only) the local cache and the
// stored session, and only then the root component, so the first render
// already knows whether someone is signed in. Neither a cache nor a token
// failure keeps the window from rendering.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { watchBubbleColors } from "../appearance/bubbleColors";
import { startFonts } from "../appearance/fonts";
import { startLanguage } from "../appearance/languageStartup";
import { applyStoredTheme } from "../appearance/theme";
import { openLocalCache } from "../server/localCache";
import { initStorageClient } from "../server/storage";
import { loadStoredTokens } from "../server/tokens";
import { App } from "./App";

applyStoredTheme();

export async function bootMainWindow(root: HTMLElement): Promise<void> {
  // The texts load while the cache and the session are read.
  const language = startLanguage();
  startFonts();
  initStorageClient();
  await openLocalCache();
  try {
    await loadStoredTokens();
  } catch (error) {
    console.error("[Boot] stored session unreadable:", error);
  }
  await language;
  // Before the first render, so the first paint has the bubble colours of the theme it shows.
  watchBubbleColors();
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
