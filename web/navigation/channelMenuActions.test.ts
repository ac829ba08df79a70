// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { CHANNELS_CHANGED_EVENT } from "../app";
import type { Channel } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { channel, member, ME, named } from "../widgets/testing/channels";
import {
  channelMenuEntries,
  menuPlacement,
  runChannelMenuEntry,
  type ChannelMenuEntry,
  type MenuPlacementInput,
} from "./channelMenuActions";

const PIN_TIME = "2024-05-01T10:00:00Z";
const muted = (type: string, fields: Record<string, unknown> = {}) =>
  channel(type, { ...fields, members: [{ ...member({ id: ME }), notification: "none" }, member({ id: "u-bob" })] });

describe("channelMenuEntries", () => {
  it.each<[string, Channel, boolean, ChannelMenuEntry["labelKey"][]]>([
    [
      "a plain chat: pin, mute, hide typing",
      channel("direct", {}, named("Bob")),
      true,
      ["sidebar.pinChannel", "sidebar.muteChannel", "sidebar.typingOff"],
    ],
    [
      "pinned, muted, typing hidden: each entry turns back",
      muted("group", { name: "G", my_settings: { pinned_at: PIN_TIME, show_typing_indicator: false } }),
      true,
      ["sidebar.unpinChannel", "sidebar.unmuteChannel", "sidebar.typingOn"],
    ],
    ["the notes to self: no typing entry", channel("self"), true, ["sidebar.pinChannel", "sidebar.muteChannel"]],
    [
      "a bot: no typing entry",
      channel("direct", { settings: { bot: true } }, named("Helper")),
      true,
      ["sidebar.pinChannel", "sidebar.muteChannel"],
    ],
    [
      "typing indicators off in the user's settings: no typing entry",
      channel("group", { name: "G" }),
      false,
      ["sidebar.pinChannel", "sidebar.muteChannel"],
    ],
  ])("%s", (_, subject, userShowsTyping, labels) => {
    expect(channelMenuEntries(subject, ME, userShowsTyping).map((entry) => entry.labelKey)).toEqual(labels);
  });
});

describe("runChannelMenuEntry", () => {
  let changed: number;
  const onChanged = () => (changed += 1);
  beforeEach(() => {
    changed = 0;
    window.addEventListener(CHANNELS_CHANGED_EVENT, onChanged);
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    window.removeEventListener(CHANNELS_CHANGED_EVENT, onChanged);
    vi.restoreAllMocks();
  });

  const now = () => new Date("2026-12-19T09:00:00.000Z");
  const plain = channel("group", { id: "c-7", name: "G" });
  const flipped = muted("group", {
    id: "c-7",
    name: "G",
    my_settings: { pinned_at: PIN_TIME, show_typing_indicator: false },
  });

  it.each<[string, ChannelMenuEntry["kind"], Channel, string, unknown]>([
    [
      "pins with the time now",
      "pin",
      plain,
      "updateMemberSettings",
      { channel_id: "c-7", settings: { pinned_at: "2026-12-19T09:00:00.000Z" } },
    ],
    ["unpins", "pin", flipped, "updateMemberSettings", { channel_id: "c-7", settings: { pinned_at: null } }],
    ["mutes", "mute", plain, "updateNotification", { channel_id: "c-7", notification: "none" }],
    ["unmutes", "mute", flipped, "updateNotification", { channel_id: "c-7", notification: "all" }],
    [
      "hides typing",
      "typing",
      plain,
      "updateMemberSettings",
      { channel_id: "c-7", settings: { show_typing_indicator: false } },
    ],
    [
      "shows typing",
      "typing",
      flipped,
      "updateMemberSettings",
      { channel_id: "c-7", settings: { show_typing_indicator: true } },
    ],
  ])("%s, then asks for the list to reload", async (_, kind, subject, method, params) => {
    const rpc = vi.fn(() => Promise.resolve({}));
    await runChannelMenuEntry(rpc, kind, subject, ME, now);
    expect(rpc.mock.calls).toEqual([[method, params]]);
    expect(changed).toBe(1);
  });

  it.each<[ChannelMenuEntry["kind"], string]>([
    ["pin", "Pin toggle failed:"],
    ["mute", "Notification toggle failed:"],
    ["typing", "Typing indicator toggle failed:"],
  ])("a refused %s is only logged", async (kind, line) => {
    const refusal = new Error("refused");
    const rpc = (() => Promise.reject(refusal)) as unknown as RpcCall;
    await runChannelMenuEntry(rpc, kind, plain, ME, now);
    expect(console.error).toHaveBeenCalledWith(line, refusal);
    expect(changed).toBe(0);
  });
});

describe("menuPlacement", () => {
  const window = { width: 200, height: 120, viewportWidth: 800, viewportHeight: 600, zoom: 1 };
  it.each<[string, Partial<MenuPlacementInput>, { left: number; top: number }]>([
    ["at the pointer where it fits", { x: 100, y: 50 }, { left: 100, top: 50 }],
    ["moved up from a row near the bottom", { x: 100, y: 550 }, { left: 100, top: 476 }],
    ["moved left near the right edge", { x: 700, y: 50 }, { left: 596, top: 50 }],
    [
      "never past the top left in a window smaller than the menu",
      { x: 10, y: 10, viewportHeight: 100 },
      { left: 10, top: 0 },
    ],
    // Zoomed 1.5: a 300 x 180 window-pixel menu, placed in CSS pixels of the zoomed page.
    [
      "zoomed: in the page's own pixels",
      { x: 150, y: 540, width: 300, height: 180, zoom: 1.5 },
      { left: 100, top: 277.333 },
    ],
  ])("%s", (_, input, placed) => {
    const { left, top } = menuPlacement({ ...window, x: 0, y: 0, ...input });
    expect(left).toBeCloseTo(placed.left, 2);
    expect(top).toBeCloseTo(placed.top, 2);
  });
});
