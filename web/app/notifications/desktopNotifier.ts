// Desktop notifications while the main window is not in front: the native
// command first, the shell's notification extension where the platform has
// none; every attempt also lights the tray badge.
import { invoke } from "../../shell/core";
import { sendNotification } from "../../shell/notification";
import { NotificationClicks } from "./clickCallbacks";
import { isUnsupportedError } from "./errors";
import { NotificationPermission } from "./permission";
import { setTrayBadge } from "./trayBadge";
import { isWindowActive } from "./windowActivity";

export interface ShowOptions {
  /** A random UUID when none is given. */
  id?: string;
  onClick?: () => void;
  /** The caller already asked whether the window is in front. */
  active?: boolean;
}

export class DesktopNotifier {
  constructor(
    readonly permission = new NotificationPermission(),
    readonly clicks = new NotificationClicks(),
  ) {}

  /** True when a notification was attempted; false when the window is in front or permission is missing. */
  async show(title: string, body: string | undefined, options: ShowOptions = {}): Promise<boolean> {
    if (options.active ?? (await isWindowActive())) return false;
    if (!(await this.permission.ensure())) {
      console.info("[Notify] no permission → badge only");
      await setTrayBadge(true);
      return false;
    }
    const id = options.id ?? crypto.randomUUID();
    const text = body ?? "";
    try {
      await invoke("native_notify_show", { id, title, body: text });
      this.clicks.register(id, options.onClick);
    } catch (error) {
      if (isUnsupportedError(error)) await this.showThroughExtension(title, text);
      else console.warn("[Notify] native notify failed:", error);
    }
    await setTrayBadge(true);
    return true;
  }

  // The extension reports clicks on its own event, so no callback is kept.
  private async showThroughExtension(title: string, body: string): Promise<void> {
    try {
      await sendNotification({ title, body });
    } catch (error) {
      console.warn("[Notify] sendNotification failed:", error);
    }
  }
}

/** The page's one notifier: its permission answer and click callbacks live as long as the page. */
export const pageNotifier = new DesktopNotifier();

export function ensureNotificationPermission(): Promise<boolean> {
  return pageNotifier.permission.ensure();
}

export function registerNotificationClick(id: string, callback?: () => void): void {
  pageNotifier.clicks.register(id, callback);
}

export function showSystemNotification(
  title: string,
  body: string | undefined,
  id?: string,
  onClick?: () => void,
): Promise<boolean> {
  return pageNotifier.show(title, body, { id, onClick });
}
