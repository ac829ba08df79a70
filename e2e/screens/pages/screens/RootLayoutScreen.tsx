// The signed-in root on services that reach nothing, with two channels and,
// floating over the window, two message texts and a text field for the
// page-wide input rules. ?stored= puts a sidebar width in storage before
// the root reads it. The test drives the stores through window.__rootApp.
import { createPortal } from "react-dom";
import { BUILTIN_THEME_MANIFEST, THEME_MANIFEST_KEY } from "../../../../web/appearance/themeManifest";
import { App } from "../../../../web/app/App";
import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/appContext";
import { storedContextOptions } from "../../../../web/app/boot";
import { SIDEBAR_WIDTH_KEY } from "../../../../web/app/storageKeys";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { normalizeUser } from "../../../../web/server/records";
import { channel } from "../../../../web/widgets/testing/channels";

declare global {
  interface Window {
    __rootApp?: AppContext;
  }
}

function buildApp(): AppContext {
  const stored = new URLSearchParams(location.search).get("stored");
  localStorage.clear();
  if (stored !== null) localStorage.setItem(SIDEBAR_WIDTH_KEY, stored);
  // Fresh, so the root's start fetches no manifest.
  localStorage.setItem(THEME_MANIFEST_KEY, JSON.stringify({ fetchedAt: Date.now(), data: BUILTIN_THEME_MANIFEST() }));
  const app = createAppContext(fakeServices(), {
    ...storedContextOptions(),
    user: normalizeUser({ id: "me", nickname: "Alice" }),
  });
  app.stores.channels.set({
    channels: [
      channel("public", { id: "c-general", name: "General" }),
      channel("public", { id: "c-random", name: "Random" }),
    ],
    confirmed: true,
  });
  return app;
}

const MESSAGES_STYLE = {
  position: "fixed",
  right: 16,
  bottom: 16,
  width: 260,
  padding: 8,
  background: "var(--bg-elevated)",
  zIndex: 500,
} as const;

export function RootLayoutScreen() {
  window.__rootApp ??= buildApp();
  return (
    <>
      <AppContextProvider value={window.__rootApp}>
        <App />
      </AppContextProvider>
      {createPortal(
        <div className="fixture-messages" style={MESSAGES_STYLE}>
          <div className="message-text" id="first">
            First message text
          </div>
          <div className="message-text" id="second">
            Second message text
          </div>
          <input className="fixture-field" defaultValue="typed text" />
        </div>,
        document.body,
      )}
    </>
  );
}
