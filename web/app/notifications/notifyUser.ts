// One notification for the user: a toast when the window is in front (or
// the desktop would not show it), a desktop notification otherwise.
import type { AppContext, ToastItem } from "../appContext";
import { pageNotifier, type DesktopNotifier } from "./desktopNotifier";
import { pushToast } from "./toasts";

export interface NotifyOptions {
  /** The caller already asked whether the window is in front. */
  active?: boolean;
  notifier?: DesktopNotifier;
}

export async function notifyUser(
  app: AppContext,
  item: ToastItem,
  inApp?: boolean,
  options: NotifyOptions = {},
): Promise<void> {
  if (inApp === true) {
    pushToast(app, item);
    return;
  }
  const notifier = options.notifier ?? pageNotifier;
  const shown = await notifier.show(item.title, item.body, {
    id: item.id,
    onClick: item.onOpen,
    active: options.active,
  });
  if (!shown) pushToast(app, item);
}
