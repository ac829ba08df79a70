/**
 * Desktop notifications through the fake bridge: the window check, the permission
 * (native, then the notification extension) and its page-life cache, the native and
 * extension paths with the tray badge, and the click callbacks with their limit.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell, type FakeShell } from "../../shell/testing/fakeShell";
import { MAX_NOTIFICATION_CALLBACKS, NOTIFICATION_CLICKED_EVENT, NotificationClicks } from "./clickCallbacks";
import { DesktopNotifier } from "./desktopNotifier";
import { isUnsupportedError } from "./errors";
import { NotificationPermission } from "./permission";
import { HIDDEN, notificationShell, type NotificationShellSetup } from "./testing/notificationShell";
import { isWindowActive } from "./windowActivity";

let shell: FakeShell;
let uninstall: () => void = () => {};

function useShell(setup: NotificationShellSetup): FakeShell {
  uninstall();
  shell = notificationShell(setup);
  uninstall = installFakeShell(shell);
  return shell;
}

function commands(): string[] {
  return shell.calls.map((call) => call.cmd);
}

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  uninstall();
  uninstall = () => {};
  vi.restoreAllMocks();
});

describe("isUnsupportedError", () => {
  it.each<[unknown, boolean]>([
    ["unsupported", true],
    [new Error("native_notify_show: unsupported"), true],
    ["Command native_notify_show not found", false],
    [null, false],
  ])("%o -> %s", (error, expected) => {
    expect(isUnsupportedError(error)).toBe(expected);
  });
});

describe("isWindowActive", () => {
  it.each<[string, NotificationShellSetup, boolean]>([
    ["focused and visible", {}, true],
    ["hidden in the tray", HIDDEN, false],
    ["visible but another window has the focus", { focused: false }, false],
    ["focused yet not visible", { visible: false }, false],
    ["the focus question fails", { focused: { fails: "boom" }, visible: false }, true],
  ])("%s -> %s", async (_, setup, expected) => {
    useShell(setup);
    expect(await isWindowActive()).toBe(expected);
  });

  it("counts as active outside the shell", async () => {
    expect(await isWindowActive()).toBe(true);
  });
});

describe("permission", () => {
  const EXTENSION_ASKED = "plugin:notification|is_permission_granted";
  const REQUESTED = "plugin:notification|request_permission";

  it.each<[string, NotificationShellSetup, boolean, string[]]>([
    ["native yes", { nativePermission: true }, true, []],
    ["native no", { nativePermission: false }, false, []],
    ["native failure other than unsupported", { nativePermission: { fails: "bus gone" } }, false, []],
    ["unsupported, the extension grants", {}, true, [EXTENSION_ASKED]],
    [
      "unsupported, granted on request",
      { extensionGranted: false, requestAnswer: "granted" },
      true,
      [EXTENSION_ASKED, REQUESTED],
    ],
    [
      "unsupported, refused on request",
      { extensionGranted: false, requestAnswer: "denied" },
      false,
      [EXTENSION_ASKED, REQUESTED],
    ],
    ["unsupported, the extension fails", { extensionGranted: { fails: "not ready" } }, false, [EXTENSION_ASKED]],
  ])("%s -> %s", async (_, setup, expected, extensionCalls) => {
    useShell(setup);
    expect(await new NotificationPermission().ensure()).toBe(expected);
    expect(commands()).toEqual(["native_notify_permission", ...extensionCalls]);
  });

  it("keeps a yes for the page's life and asks again after a no", async () => {
    const permission = new NotificationPermission();
    useShell({ extensionGranted: false, requestAnswer: "denied" });
    expect(await permission.ensure()).toBe(false);
    useShell({});
    expect(await permission.ensure()).toBe(true);
    useShell({ extensionGranted: false, requestAnswer: "denied" });
    expect(await permission.ensure()).toBe(true);
    expect(shell.calls).toEqual([]);
  });
});

describe("showSystemNotification", () => {
  const NATIVE_OK: NotificationShellSetup = { ...HIDDEN, nativePermission: true, nativeShow: null };

  it.each<[string, NotificationShellSetup, boolean, { native: boolean; extension: boolean; badge: boolean }]>([
    ["window in front: nothing", {}, false, { native: false, extension: false, badge: false }],
    [
      "the window check fails: counts as in front",
      { focused: { fails: "boom" } },
      false,
      { native: false, extension: false, badge: false },
    ],
    [
      "no permission: badge only",
      { ...HIDDEN, extensionGranted: false },
      false,
      { native: false, extension: false, badge: true },
    ],
    ["native", NATIVE_OK, true, { native: true, extension: false, badge: true }],
    ["native unsupported: the extension shows it", HIDDEN, true, { native: true, extension: true, badge: true }],
    [
      "the extension fails: still an attempt",
      { ...HIDDEN, extensionNotify: { fails: "no service" } },
      true,
      { native: true, extension: true, badge: true },
    ],
    [
      "native fails otherwise: no fallback",
      { ...NATIVE_OK, nativeShow: { fails: "bus gone" } },
      true,
      { native: true, extension: false, badge: true },
    ],
    [
      "the badge fails: still an attempt",
      { ...HIDDEN, trayBadge: { fails: "no tray" } },
      true,
      { native: true, extension: true, badge: true },
    ],
  ])("%s", async (_, setup, shown, expected) => {
    useShell(setup);
    expect(await new DesktopNotifier().show("Bob", "hello", { id: "msg-1" })).toBe(shown);
    expect({
      native: shell.callsOf("native_notify_show").map((call) => call.args),
      extension: shell.callsOf("plugin:notification|notify").map((call) => call.args),
      badge: shell.callsOf("set_tray_badge").map((call) => call.args),
    }).toEqual({
      native: expected.native ? [{ id: "msg-1", title: "Bob", body: "hello" }] : [],
      extension: expected.extension ? [{ options: { title: "Bob", body: "hello" } }] : [],
      badge: expected.badge ? [{ on: true }] : [],
    });
  });

  it("takes the caller's word on the window instead of asking again", async () => {
    useShell({ ...HIDDEN, focused: true, visible: true });
    expect(await new DesktopNotifier().show("Bob", undefined, { active: false })).toBe(true);
    expect(commands()).not.toContain("plugin:window|is_focused");
    // Without an id or a body: a fresh UUID and an empty text.
    const [call] = shell.callsOf("native_notify_show");
    expect(call.args).toMatchObject({ title: "Bob", body: "" });
    expect(call.args.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("a click on a native notification runs its callback once; the extension's gets none", async () => {
    const onClick = vi.fn();
    useShell({ ...HIDDEN, nativePermission: true, nativeShow: null });
    const native = new DesktopNotifier();
    await native.show("Bob", "hello", { id: "msg-1", onClick });
    shell.emit(NOTIFICATION_CLICKED_EVENT, "msg-1");
    shell.emit(NOTIFICATION_CLICKED_EVENT, "msg-1");
    expect(onClick).toHaveBeenCalledTimes(1);

    useShell(HIDDEN);
    await new DesktopNotifier().show("Bob", "hello", { id: "msg-2", onClick });
    expect(shell.listenerCount(NOTIFICATION_CLICKED_EVENT)).toBe(0);
  });
});

describe("click callbacks", () => {
  function registerAll(clicks: NotificationClicks, ids: string[], called: string[]): void {
    for (const id of ids) clicks.register(id, () => called.push(id));
  }

  function clickAll(ids: string[]): void {
    for (const id of ids) shell.emit(NOTIFICATION_CLICKED_EVENT, id);
  }

  const ids = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => `n-${from + i}`);

  beforeEach(() => {
    useShell({});
  });

  it(`keeps the newest ${MAX_NOTIFICATION_CALLBACKS}, listening once`, () => {
    const clicks = new NotificationClicks();
    const called: string[] = [];
    registerAll(clicks, ids(0, MAX_NOTIFICATION_CALLBACKS + 1), called);
    expect(shell.listenerCount(NOTIFICATION_CLICKED_EVENT)).toBe(1);
    clickAll(["n-0", "n-1", `n-${MAX_NOTIFICATION_CALLBACKS}`, "unknown"]);
    expect(called).toEqual(["n-1", `n-${MAX_NOTIFICATION_CALLBACKS}`]);
  });

  it("registering an id again moves it to the newest place", () => {
    const clicks = new NotificationClicks();
    const called: string[] = [];
    registerAll(clicks, ids(0, MAX_NOTIFICATION_CALLBACKS), called);
    registerAll(clicks, ["n-0", "late"], called);
    clickAll(["n-0", "n-1", "n-2"]);
    expect(called).toEqual(["n-0", "n-2"]);
  });

  it("without a callback nothing is kept and nothing listens", () => {
    new NotificationClicks().register("n-0");
    expect(shell.listenerCount(NOTIFICATION_CLICKED_EVENT)).toBe(0);
  });
});
