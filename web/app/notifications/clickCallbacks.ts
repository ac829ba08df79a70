// What a click on a shown desktop notification does, by notification id.
// Only the newest callbacks are kept: a notification nobody clicked is
// forgotten once enough newer ones were shown.
import { listen } from "../../shell/event";

export const MAX_NOTIFICATION_CALLBACKS = 50;

/** The shell reports a click on a native notification with its id. */
export const NOTIFICATION_CLICKED_EVENT = "notification-clicked";

export class NotificationClicks {
  private readonly callbacks = new Map<string, () => void>();
  private listening = false;

  /** A known id moves to the newest place; beyond the limit the oldest go. */
  register(id: string, callback?: () => void): void {
    if (callback === undefined) return;
    this.callbacks.delete(id);
    this.callbacks.set(id, callback);
    for (const oldest of this.callbacks.keys()) {
      if (this.callbacks.size <= MAX_NOTIFICATION_CALLBACKS) break;
      this.callbacks.delete(oldest);
    }
    if (this.listening) return;
    this.listening = true;
    listen(NOTIFICATION_CLICKED_EVENT, ({ payload }) => this.clicked(payload)).catch((error: unknown) => {
      console.warn("[Notify] click listener failed:", error);
    });
  }

  private clicked(id: unknown): void {
    if (typeof id !== "string") return;
    const callback = this.callbacks.get(id);
    if (callback === undefined) return;
    this.callbacks.delete(id);
    callback();
  }
}
