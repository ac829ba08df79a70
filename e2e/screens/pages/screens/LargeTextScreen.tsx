// The largest text size in German, whose words run long: the settings tab's
// menu in a short sidebar, and a poll the user sent and voted in, in the
// narrowest bubble a poll gets.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext } from "../../../../web/app/appContext";
import { applyZoom } from "../../../../web/appearance/fontScale";
import { i18n } from "../../../../web/appearance/i18n";
import { PollBubble } from "../../../../web/content/PollBubble";
import { SettingsMenu } from "../../../../web/navigation/SettingsMenu";
import { normalizeMessage, normalizeUser } from "../../../../web/server/records";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";

const ME = "u-me";
const USER = normalizeUser({ id: ME, nickname: "Me", username: "me" });
const POLL = normalizeMessage({
  id: "m-poll",
  channel_id: "c1",
  sender_id: ME,
  type: "poll",
  content: "",
  created_at: "2026-01-01T09:00:00.000Z",
  metadata: { question: "Mittagessen?", options: ["Pizza", "Salat"], votes: { [ME]: [0], "u-bob": [1] } },
});
const ignore = () => undefined;

export function LargeTextScreen() {
  const [app] = useState(() => createAppContext(fakeServices()));
  const [ready, setReady] = useState(false);
  useEffect(() => {
    applyZoom(1.3);
    void i18n.changeLanguage("de").then(() => setReady(true));
  }, []);
  if (!ready || USER === null || POLL === null) return null;
  return (
    <AppContextProvider value={app}>
      <div style={{ display: "flex", gap: 16, alignItems: "flex-start" }}>
        <div className="test-sidebar" style={{ display: "flex", flexDirection: "column", width: 240, height: 420 }}>
          <SettingsMenu
            currentUser={USER}
            selectedCategory="general"
            profileSelected={false}
            onShowProfile={ignore}
            onSelectCategory={ignore}
            onLogout={ignore}
          />
        </div>
        <div className="message other" style={{ width: 240, padding: 0, background: "none" }}>
          <PollBubble msg={POLL} currentUserId={ME} onEdit={ignore} />
        </div>
      </div>
    </AppContextProvider>
  );
}
