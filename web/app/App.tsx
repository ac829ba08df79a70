// The main window's root: the sign-in screen while nobody is signed in,
// otherwise the signed-in layout with the connection banner.
import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import type { User } from "../server/records";
import { getAccessToken, getRefreshToken, getStoredUser } from "../server/tokens";
import { LoginScreen } from "../server/LoginScreen";
import "../styles/app.css";
import { useConnectionBanner } from "./connectionBanner";
import { SessionSaveNotice } from "./SessionSaveNotice";
import { useSession } from "./session";
import { useWindowTitle } from "./windowTitle";

/** The stored user, when a session to go with it could be read. */
function restoredUser(): User | null {
  return getAccessToken() === null && getRefreshToken() === null ? null : getStoredUser();
}

export function App() {
  const { t } = useTranslation();
  const [user, setUser] = useState<User | null>(restoredUser);
  const signedOut = useCallback(() => setUser(null), []);
  const connected = useSession(user, signedOut);
  const bannerShown = useConnectionBanner(user !== null && connected);
  useWindowTitle(user);

  if (user === null) return <LoginScreen onLogin={setUser} />;

  return (
    <div className={bannerShown ? "app has-banner" : "app"}>
      {bannerShown && <div className="connection-banner">{t("app.connectingToServer")}</div>}
      <div className="empty-chat">
        <h2>Halvoren Desktop</h2>
        <p>{t("app.selectConversation")}</p>
      </div>
      <SessionSaveNotice />
    </div>
  );
}
