// Notifications, the tray badge and in-app toasts.
// (First stub: the notification work replaces this file.)
import type { PushFrame } from "../../server/rpcCatalogue";
import type { AppContext, ToastItem } from "../appContext";

export function pushToast(app: AppContext, item: ToastItem): void {
  app.stores.toasts.set(({ items }) => ({ items: [...items.filter((i) => i.id !== item.id), item].slice(-3) }));
}

export function dismissToast(app: AppContext, id: string): void {
  app.stores.toasts.set(({ items }) => ({ items: items.filter((i) => i.id !== id) }));
}

/** Sound, desktop notification or toast for `message.new`, `open_chat.banner` and `board.*.created`. */
export function notifyForPush(app: AppContext, frame: PushFrame): Promise<void> {
  void [app, frame];
  return Promise.resolve();
}

export function ensureNotificationPermission(): Promise<boolean> {
  return Promise.resolve(false);
}

export function InAppToastStack(props: { items: ToastItem[]; onClose(id: string): void }) {
  void props;
  return null;
}
