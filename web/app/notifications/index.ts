// Notifications, the tray badge and in-app toasts: what the rest of the
// app shell may use of this area.
export { isUnsupportedError } from "./errors";
export { isWindowActive } from "./windowActivity";
export { setTrayBadge } from "./trayBadge";
export { MAX_NOTIFICATION_CALLBACKS, NOTIFICATION_CLICKED_EVENT } from "./clickCallbacks";
export {
  DesktopNotifier,
  ensureNotificationPermission,
  registerNotificationClick,
  showSystemNotification,
} from "./desktopNotifier";
export { TOAST_DURATION_MS, TOAST_LIMIT, dismissToast, pushToast, withToast, withoutToast } from "./toasts";
export { notifyUser } from "./notifyUser";
export { notificationEnabled, type NotificationKind } from "./gates";
export type { NoticeItem, NotifySituation, OpenTarget, PushDecision } from "./decision";
export { NOTIFYING_PUSHES, decidePush, notifyForPush } from "./notifyForPush";
export { InAppToast } from "./InAppToast";
export { InAppToastStack } from "./InAppToastStack";
