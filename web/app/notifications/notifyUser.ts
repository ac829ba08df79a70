// One notification for the user: a toast when the window is in front (or
// the desktop would not show it), a desktop notification otherwise.
import type { AppContext, ToastItem } from "../appContext";
import { pageNotifier, type DesktopNotifier } from "./desktopNotifier";
import { lineText } from "../../widgets/textCut";
import { pushToast } from "./toasts";

export interface NotifyOptions {
  /** The caller already asked whether the window is in front. */
  active?: boolean;
  notifier?: DesktopNotifier;
}

/** A toast or a notification shows a line or two: it gets a cut of a long message, not megabytes. */
function boundedItem(item: ToastItem): ToastItem {
  const title = lineText(item.title);
  return item.body === undefined ? { ...item, title } : { ...item, title, body: lineText(item.body) };
}

export async function notifyUser(
  app: AppContext,
  whole: ToastItem,
  inApp?: boolean,
  options: NotifyOptions = {},
): Promise<void> {
  const item = boundedItem(whole);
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
