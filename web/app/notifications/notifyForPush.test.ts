/**
 * Pushes through the whole notification path against the fake bridge: the sound, one
 * look at the window per push, the toast or the desktop notification with the tray
 * badge, and a toast's click opening its channel.
 */
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import type { PushFrame } from "../../server/rpcCatalogue";
import { normalizeUser, type UserSettings } from "../../server/records";
import { installFakeShell, type FakeShell } from "../../shell/testing/fakeShell";
import { channel, ME, named } from "../../widgets/testing/channels";
import { createAppContext, type AppContext, type ViewState } from "../appContext";
import { defaultServices } from "../services";
import { DesktopNotifier } from "./desktopNotifier";
import { notifyForPush } from "./notifyForPush";
import { HIDDEN, notificationShell, type NotificationShellSetup } from "./testing/notificationShell";

const DIRECT = channel("direct", { id: "c-bob" }, named("Bob"));
const GROUP = channel("group", { id: "c-team", name: "Team" }, named("Bob", "Carol"));
const MUTED = channel("group", { id: "c-muted", name: "Quiet", my_settings: { notification: "none" } });

function appFor(settings: Partial<UserSettings> = {}, view: Partial<ViewState> = {}): AppContext {
  const app = createAppContext(defaultServices(), { user: normalizeUser({ id: ME, nickname: "Myself", settings }) });
  app.stores.channels.set({ channels: [DIRECT, GROUP, MUTED], confirmed: true });
  app.stores.view.update(view);
  return app;
}

function fromBob(channelId: string, id = "m-1"): PushFrame {
  return {
    type: "message.new",
    payload: {
      message: {
        id,
        channel_id: channelId,
        sender_id: "u-Bob",
        sender: { nickname: "Bob" },
        type: "text",
        content: "hello",
      },
    },
  };
}

const ROOM_MESSAGE: PushFrame = {
  type: "open_chat.banner",
  payload: {
    kind: "message",
    room_id: "r-1",
    room_name: "Hikers",
    sender_name: "Dana",
    message: { id: "om-1", content: "hi" },
  },
};

const COMMENT: PushFrame = {
  type: "board.comment.created",
  payload: { comment_id: "bc-1", author_id: "u-Bob", author_name: "Bob", article_author_id: ME, article_title: "Plan" },
};

const OPEN_BOB: Partial<ViewState> = { tab: "chats", selectedChannelId: "c-bob" };
const ROOM_ON_SCREEN: Partial<ViewState> = { tab: "openchat", openChatSelection: { kind: "room", id: "r-1" } };
const DENIED: NotificationShellSetup = { ...HIDDEN, extensionGranted: false, requestAnswer: "denied" };

interface Outcome {
  sound: boolean;
  toasts: string[];
  desktop: string[];
  badge: boolean;
}

let shell: FakeShell;
let uninstall: () => void = () => {};

beforeAll(() => initTranslator("en"));

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  uninstall();
  vi.restoreAllMocks();
});

async function deliver(app: AppContext, frame: PushFrame, setup: NotificationShellSetup): Promise<Outcome> {
  shell = notificationShell(setup);
  uninstall = installFakeShell(shell);
  await notifyForPush(app, frame, new DesktopNotifier());
  return {
    sound: shell.callsOf("play_sound").some((call) => call.args.name === "received"),
    toasts: app.stores.toasts.get().items.map((item) => item.id),
    desktop: shell.callsOf("plugin:notification|notify").map((call) => JSON.stringify(call.args.options)),
    badge: shell.callsOf("set_tray_badge").length > 0,
  };
}

const NONE: Outcome = { sound: false, toasts: [], desktop: [], badge: false };

describe("notifyForPush", () => {
  it.each<[string, AppContext, PushFrame, NotificationShellSetup, Outcome]>([
    [
      "in front, the open channel: the sound only",
      appFor({}, OPEN_BOB),
      fromBob("c-bob"),
      {},
      { ...NONE, sound: true },
    ],
    [
      "in front, another channel: a toast",
      appFor({}, OPEN_BOB),
      fromBob("c-team"),
      {},
      { ...NONE, sound: true, toasts: ["msg-m-1"] },
    ],
    [
      "the open channel behind the profile pane: a toast",
      appFor({}, { ...OPEN_BOB, ownProfileOpen: true }),
      fromBob("c-bob"),
      {},
      { ...NONE, sound: true, toasts: ["msg-m-1"] },
    ],
    [
      "hidden: the extension's notification and the badge",
      appFor({}, OPEN_BOB),
      fromBob("c-bob"),
      HIDDEN,
      { sound: true, toasts: [], desktop: ['{"title":"Bob","body":"hello"}'], badge: true },
    ],
    [
      "hidden, a group: its name and the sender",
      appFor(),
      fromBob("c-team"),
      HIDDEN,
      { sound: true, toasts: [], desktop: ['{"title":"Team","body":"Bob: hello"}'], badge: true },
    ],
    [
      "hidden, permission refused: the badge and a toast",
      appFor(),
      fromBob("c-bob"),
      DENIED,
      { sound: true, toasts: ["msg-m-1"], desktop: [], badge: true },
    ],
    ["a muted channel: the sound only", appFor(), fromBob("c-muted"), HIDDEN, { ...NONE, sound: true }],
    [
      "notifications off: the sound only",
      appFor({ notifications_enabled: false }),
      fromBob("c-bob"),
      HIDDEN,
      { ...NONE, sound: true },
    ],
    [
      "an open-chat message, notifications off: nothing",
      appFor({ notifications_enabled: false }),
      ROOM_MESSAGE,
      HIDDEN,
      NONE,
    ],
    ["an open-chat message in the room on screen: nothing", appFor({}, ROOM_ON_SCREEN), ROOM_MESSAGE, {}, NONE],
    [
      "an open-chat message in front, elsewhere: sound and toast",
      appFor(),
      ROOM_MESSAGE,
      {},
      { ...NONE, sound: true, toasts: ["oc-om-1"] },
    ],
    ["a board comment in front: the toast is the fallback", appFor(), COMMENT, {}, { ...NONE, toasts: ["board-bc-1"] }],
    [
      "a board comment hidden: the desktop",
      appFor(),
      COMMENT,
      HIDDEN,
      { sound: false, toasts: [], desktop: ['{"title":"Plan","body":"Bob\'s comment"}'], badge: true },
    ],
  ])("%s", async (_, app, frame, setup, expected) => {
    expect(await deliver(app, frame, setup)).toEqual(expected);
    // One look at the window per push, however many steps need it.
    expect(shell.callsOf("plugin:window|is_focused")).toHaveLength(1);
  });

  it("leaves every other push alone", async () => {
    expect(await deliver(appFor(), { type: "message.read", payload: { channel_id: "c-bob" } }, HIDDEN)).toEqual(NONE);
    expect(shell.calls).toEqual([]);
  });

  it.each<[string, NotificationShellSetup, (app: AppContext) => string | undefined]>([
    ["a toast", {}, (app) => app.stores.toasts.get().items[0]?.body],
    [
      "a desktop notification",
      HIDDEN,
      () => (shell.callsOf("plugin:notification|notify")[0]?.args.options as { body?: string } | undefined)?.body,
    ],
  ])("a text of megabytes reaches %s as its beginning", async (_, setup, bodyOf) => {
    const frame = fromBob("c-team");
    const huge = "word ".repeat(1_000_000);
    (frame.payload as { message: { content: string } }).message.content = huge;
    const app = appFor({}, OPEN_BOB);
    await deliver(app, frame, setup);
    const body = bodyOf(app) ?? "";
    expect(body.startsWith("Bob: word word")).toBe(true);
    expect(body.endsWith("…")).toBe(true);
    expect(body.length).toBeLessThan(2_000);
  });

  it("a toast's click opens its channel in the chats tab", async () => {
    const app = appFor({}, OPEN_BOB);
    await deliver(app, fromBob("c-team", "m-7"), {});
    const [toast] = app.stores.toasts.get().items;
    expect(toast).toMatchObject({ id: "msg-m-7", title: "Team", body: "Bob: hello" });
    toast.onOpen?.();
    expect(app.stores.view.get()).toMatchObject({ tab: "chats", selectedChannelId: "c-team" });
  });
});
