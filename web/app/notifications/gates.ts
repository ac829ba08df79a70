// The user's notification switches: a master switch, then one per kind.
// A switch the server left out counts as on.
import type { User } from "../../server/records";

export type NotificationKind = "notif_chat" | "notif_board_article" | "notif_board_comment";

export function notificationEnabled(user: User | null, kind: NotificationKind): boolean {
  const settings = user?.settings;
  if (settings === undefined) return true;
  if (settings.notifications_enabled === false) return false;
  return settings[kind] !== false;
}
