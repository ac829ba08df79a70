// The page's start. Every window loads the same page; its hash decides what
// it becomes. The gallery and full-text windows render their root at once,
// with no cache, no tokens and no socket. The main window applies the
// stored font scale and UI font, opens the local cache, reads the stored
// session and only then renders the root, so the first render already
// knows whether someone is signed in. Neither a cache nor a token failure
// keeps the window from rendering.
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { watchBubbleColors } from "../appearance/bubbleColors";
import { startFonts } from "../appearance/fonts";
import { startLanguage } from "../appearance/languageStartup";
import { applyStoredTheme } from "../appearance/theme";
import type { User } from "../server/records";
import { claimLocalCache, openLocalCache } from "../server/localCache";
import { initStorageClient } from "../server/storage";
import { getAccessToken, getRefreshToken, getStoredUser, loadStoredTokens } from "../server/tokens";
import { App } from "./App";
import { AppContextProvider, createAppContext, type AppContext, type AppContextOptions } from "./appContext";
import type { Services } from "./services";
import { initialSidebarWidth } from "./layout";
import { defaultServices } from "./services";
import { readLocal, SIDEBAR_WIDTH_KEY } from "./storageKeys";
import { readCachedLists } from "./session/warmStart";
import { loadSignedInParts, markMainContext, prepareSignedIn } from "./signedInParts";
import { readStoredWorkspace } from "./workspaces";

// At module load, so the first paint of any window has the stored theme.
applyStoredTheme();

export type PageKind = "gallery" | "fulltext" | "main";

export function pageKind(hash: string): PageKind {
  if (hash === "#gallery") return "gallery";
  if (hash === "#fulltext") return "fulltext";
  return "main";
}

function renderRoot(root: HTMLElement, ui: ReactNode): void {
  createRoot(root).render(<StrictMode>{ui}</StrictMode>);
}

export async function bootPage(root: HTMLElement, hash: string = location.hash): Promise<void> {
  initStorageClient();
  // Each window loads only its own screens.
  switch (pageKind(hash)) {
    case "gallery": {
      const { loadGalleryWindow } = await import("../media");
      const GalleryWindow = await loadGalleryWindow();
      renderRoot(root, <GalleryWindow />);
      return;
    }
    case "fulltext": {
      const { FullTextWindow } = await import("../conversation");
      renderRoot(root, <FullTextWindow />);
      return;
    }
    case "main":
      return bootMainWindow(root);
  }
}

/** The stored user, when a session to go with it could be read. */
function restoredUser(): User | null {
  return getAccessToken() === null && getRefreshToken() === null ? null : getStoredUser();
}

/** What the root starts from: the stored session, workspace and sidebar width, and the window's width. */
export function storedContextOptions(): AppContextOptions {
  const windowWidth = window.innerWidth;
  return {
    user: restoredUser(),
    workspace: readStoredWorkspace(),
    windowWidth,
    sidebarWidth: initialSidebarWidth(readLocal(SIDEBAR_WIDTH_KEY), windowWidth),
  };
}

/**
 * The main window's context. The seams of the areas it hosts come with the
 * signed-in window's code (`prepareSignedIn`); those in `options` win.
 */
export function createMainAppContext(services: Services, options: AppContextOptions = {}): AppContext {
  const app = createAppContext(services, options);
  markMainContext(app, options.seams);
  return app;
}

async function bootMainWindow(root: HTMLElement): Promise<void> {
  // The texts load while the cache and the session are read.
  const language = startLanguage();
  startFonts();
  // The cache and the session are read side by side: neither needs the other.
  const tokens = loadStoredTokens().catch((error: unknown) => {
    console.error("[Boot] stored session unreadable:", error);
  });
  await openLocalCache();
  // The stored session's user is known from web storage already: a cache
  // that another account's session left (a sign-in whose claim could not
  // empty it) is emptied, or turned off, before anything is read from it.
  const storedUser = getStoredUser();
  if (storedUser !== null) await claimLocalCache(storedUser.id);
  // Read while the session and the texts load, so that a signed-in first
  // render already shows the cached lists; unused when nobody is signed in.
  const services = defaultServices();
  const cached = readCachedLists(services.cache);
  await tokens;
  // A stored session opens the signed-in window: its code loads alongside
  // (a failure shows when the context is prepared below).
  const signedIn = restoredUser() !== null;
  if (signedIn) loadSignedInParts().catch(() => {});
  await language;
  // Before the first render rather than in the root's first effect, which
  // may run after the first paint: that paint already has the bubble
  // colours of the theme it shows.
  watchBubbleColors();
  const options = storedContextOptions();
  const app = createMainAppContext(services, options.user === null ? options : { ...options, cached: await cached });
  if (signedIn) await prepareSignedIn(app);
  renderRoot(
    root,
    <AppContextProvider value={app}>
      <App />
    </AppContextProvider>,
  );
}
