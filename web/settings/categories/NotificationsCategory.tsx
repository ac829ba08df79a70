// Notifications: the master switch, the three kinds it governs (greyed,
// values kept, while it is off) and the message sounds of this machine.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { areSoundEffectsEnabled, setSoundEffectsEnabled } from "../../appearance/soundEffects";
import type { User } from "../../server/records";
import { ToggleRow } from "./SettingRows";
import { useServerSwitch } from "./useServerSwitch";

export function NotificationsCategory({ user }: { user: User }) {
  const { t } = useTranslation();
  const all = useServerSwitch(user, "notifications_enabled");
  const chat = useServerSwitch(user, "notif_chat");
  const article = useServerSwitch(user, "notif_board_article");
  const comment = useServerSwitch(user, "notif_board_comment");
  const [sounds, setSounds] = useState(areSoundEffectsEnabled);

  return (
    <div className="settings-section">
      <ToggleRow
        label={t("sidebar.allNotifications")}
        description={t(all.on ? "sidebar.notificationsOnDesc" : "sidebar.notificationsOffDesc")}
        checked={all.on}
        onChange={all.set}
      />
      <ToggleRow label={t("sidebar.notifChat")} checked={chat.on} disabled={!all.on} onChange={chat.set} />
      <ToggleRow
        label={t("sidebar.notifBoardArticle")}
        checked={article.on}
        disabled={!all.on}
        onChange={article.set}
      />
      <ToggleRow
        label={t("sidebar.notifBoardComment")}
        checked={comment.on}
        disabled={!all.on}
        onChange={comment.set}
      />
      <ToggleRow
        label={t("sidebar.messageSounds")}
        checked={sounds}
        onChange={(on) => {
          setSoundEffectsEnabled(on);
          setSounds(on);
        }}
      />
    </div>
  );
}
