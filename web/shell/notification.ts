// Desktop notifications through the desktop's notification service. A
// click on one is reported to the window that sent it.
import { expectBoolean, invoke, isRecord, run, unexpectedAnswer } from "./core";
import { listen, type UnlistenFn } from "./event";

export type NotificationId = number | string;

export interface NotificationOptions {
  /** The page's own id for it; the service's id is used when none is given. */
  id?: NotificationId;
  title: string;
  /** Plain text: never read as markup. */
  body?: string;
  /** An icon name, a file URI or an absolute path. */
  icon?: string;
  /** "default", a sound theme name or an absolute path. */
  sound?: string;
}

export interface ActiveNotification {
  id: NotificationId;
  title: string;
  body: string;
}

export interface NotificationAction {
  id: NotificationId;
  /** "default" for a click on the notification itself. */
  actionId: string;
}

export type Permission = "granted" | "denied";

function isId(value: unknown): value is NotificationId {
  return typeof value === "number" || typeof value === "string";
}

/** True when a notification service runs (the desktop asks nobody). */
export async function isPermissionGranted(): Promise<boolean> {
  const cmd = "plugin:notification|is_permission_granted";
  return expectBoolean(cmd, await invoke(cmd));
}

export async function requestPermission(): Promise<Permission> {
  const cmd = "plugin:notification|request_permission";
  const answer = await invoke(cmd);
  return answer === "granted" || answer === "denied" ? answer : unexpectedAnswer(cmd, answer, '"granted" or "denied"');
}

/** Shows a notification; answers its id. */
export async function sendNotification(options: NotificationOptions): Promise<NotificationId> {
  const cmd = "plugin:notification|notify";
  const answer = await invoke(cmd, { options });
  return isId(answer) ? answer : unexpectedAnswer(cmd, answer, "a notification id");
}

/** Withdraws shown notifications; unknown ids are skipped. */
export function cancel(ids: readonly NotificationId[]): Promise<void> {
  return run("plugin:notification|cancel", { ids });
}

/** The notifications of this program still shown. */
export async function active(): Promise<ActiveNotification[]> {
  const cmd = "plugin:notification|get_active";
  const answer = await invoke(cmd);
  if (!Array.isArray(answer)) return unexpectedAnswer(cmd, answer, "a list of notifications");
  const list: readonly unknown[] = answer;
  return list.map((item) =>
    isRecord(item) && isId(item.id) && typeof item.title === "string" && typeof item.body === "string"
      ? { id: item.id, title: item.title, body: item.body }
      : unexpectedAnswer(cmd, answer, "notifications {id, title, body}"),
  );
}

/** Calls `handler` when the user clicks a notification this window sent. */
export function onAction(handler: (action: NotificationAction) => void): Promise<UnlistenFn> {
  return listen("notification://action-performed", ({ payload }) => {
    if (isRecord(payload) && isId(payload.id) && typeof payload.actionId === "string") {
      handler({ id: payload.id, actionId: payload.actionId });
    } else {
      console.warn("[Notify] ignored an action report without an id:", payload);
    }
  });
}
