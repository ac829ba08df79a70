// The main window's root: the sign-in screen while nobody is signed in,
// otherwise the signed-in window (loaded on its own, see signedInParts.ts),
// with the update prompts over either. Every selection lives in the app's
// stores; the signed-in window reads them and hands the screens their
// callbacks.
import { useEffect } from "react";
import { refreshThemeManifest } from "../appearance/themeManifest";
import { LoginScreen } from "../signin";
import "../styles/app.css";
import { useStore } from "../widgets/createStore";
import { useApp, type AppContext } from "./appContext";
import { startInviteIntake } from "./invites";
import { installInputPolicies } from "./inputPolicies";
import { clampSidebarWidth, isNarrow } from "./layout";
import { onLogin } from "./rootActions";
import { startSession } from "./session/index";
import { useSignedInParts } from "./signedInParts";
import { startUpdateChecks, UpdatePrompts } from "./updates";
import { useWindowTitle } from "./windowTitle";

/** The page-wide work the root starts once, signed in or not. */
function useRootStart(app: AppContext): void {
  useEffect(() => {
    const stops = [startSession(app), startUpdateChecks(app), startInviteIntake(app), installInputPolicies()];
    void refreshThemeManifest();
    return () => {
      for (const stop of stops) stop();
    };
  }, [app]);
}

/** A resized window re-decides the narrow layout and re-clamps the sidebar (without storing it). */
function useWindowResize(app: AppContext): void {
  useEffect(() => {
    const onResize = () => {
      const view = app.stores.view.get();
      app.stores.view.update({
        narrow: isNarrow(window.innerWidth),
        sidebarWidth: clampSidebarWidth(view.sidebarWidth, window.innerWidth),
      });
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [app]);
}

export function App() {
  const app = useApp();
  const { user } = useStore(app.stores.session);
  const signedIn = useSignedInParts(user !== null);
  useWindowTitle(user);
  useRootStart(app);
  useWindowResize(app);

  if (user === null) {
    return (
      <>
        <LoginScreen onLogin={(signedInUser) => void onLogin(app, signedInUser)} />
        <UpdatePrompts />
      </>
    );
  }
  // Only a context made outside the boot (a screen, a test) gets here before
  // the parts are loaded; they follow a moment later.
  if (signedIn === null) return <UpdatePrompts />;
  return <signedIn.SignedInRoot user={user} />;
}
