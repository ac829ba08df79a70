// A fake bridge answering the window, notification, tray and sound commands
// the notification path sends, as this platform's shell does by default:
// native notifications "unsupported", the extension's permission granted.
// Test-only.
import { FakeShell, type FakeHandler } from "../../../shell/testing/fakeShell";

/** A command that fails with this text. */
export interface Fails {
  fails: string;
}

export type Answer<T> = T | Fails;

export interface NotificationShellSetup {
  focused?: Answer<boolean>;
  visible?: Answer<boolean>;
  nativePermission?: Answer<boolean>;
  extensionGranted?: Answer<boolean>;
  requestAnswer?: Answer<"granted" | "denied">;
  nativeShow?: Answer<null>;
  extensionNotify?: Answer<number>;
  trayBadge?: Answer<null>;
}

export const UNSUPPORTED: Fails = { fails: "unsupported" };

function isFails(answer: unknown): answer is Fails {
  return typeof answer === "object" && answer !== null && "fails" in answer;
}

function answering(answer: unknown): FakeHandler {
  // The shell's rejections are plain texts.
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
  return () => (isFails(answer) ? Promise.reject(answer.fails) : answer);
}

export function notificationShell(setup: NotificationShellSetup = {}): FakeShell {
  const shell = new FakeShell("main");
  // `in`, not `??`: some answers are null.
  const given = <K extends keyof NotificationShellSetup>(key: K, fallback: unknown): unknown =>
    key in setup ? setup[key] : fallback;
  const answers: Record<string, unknown> = {
    "plugin:window|is_focused": given("focused", true),
    "plugin:window|is_visible": given("visible", true),
    native_notify_permission: given("nativePermission", UNSUPPORTED),
    "plugin:notification|is_permission_granted": given("extensionGranted", true),
    "plugin:notification|request_permission": given("requestAnswer", "denied"),
    native_notify_show: given("nativeShow", UNSUPPORTED),
    "plugin:notification|notify": given("extensionNotify", 1),
    set_tray_badge: given("trayBadge", null),
    // The page plays nothing itself when the shell says it played the sound.
    play_sound: true,
  };
  for (const [cmd, answer] of Object.entries(answers)) shell.handle(cmd, answering(answer));
  return shell;
}

/** The window hidden in the tray. */
export const HIDDEN: NotificationShellSetup = { focused: false, visible: false };
