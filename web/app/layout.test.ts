import { describe, expect, it } from "vitest";
import { normalizeUser } from "../server/records";
import type { Tab } from "./appContext";
import {
  clampSidebarWidth,
  detailActive,
  detailPane,
  detailPaneShown,
  initialSidebarWidth,
  isNarrow,
  sidebarShown,
  type DetailPane,
  type LayoutInput,
} from "./layout";
import { sidebarWidthAtPointer } from "./sidebarResize";

describe("sidebar width", () => {
  it.each([
    // px, window width, clamped
    [100, 1000, 240],
    [240, 1000, 240],
    [700, 1000, 560],
    [700, 1400, 700],
    [950, 1400, 920],
    [500, 400, 500],
    [900, 400, 560],
  ])("clampSidebarWidth(%s) in a %s px window = %s", (px, windowWidth, clamped) => {
    expect(clampSidebarWidth(px, windowWidth)).toBe(clamped);
  });

  it.each<[string | null, number, number]>([
    [null, 1000, 320],
    ["700", 1000, 560],
    ["700", 1400, 700],
    ["2500", 1400, 320],
    ["2000", 3000, 2000],
    ["abc", 1000, 320],
    ["", 1000, 320],
    ["230", 1000, 320],
    ["240", 1000, 240],
    ["300.5", 1000, 300.5],
    ["Infinity", 5000, 320],
  ])("stored %j in a %s px window starts at %s", (stored, windowWidth, width) => {
    expect(initialSidebarWidth(stored, windowWidth)).toBe(width);
  });

  it.each([
    // clientX, zoom, window width, width
    [400, 1, 1400, 400],
    [500, 1.25, 1400, 400],
    [1300, 1.3, 1400, 920],
    [100, 1.25, 1400, 240],
  ])("a pointer at %s under zoom %s (%s px window) gives %s", (clientX, zoom, windowWidth, width) => {
    expect(sidebarWidthAtPointer(clientX, zoom, windowWidth)).toBe(width);
  });

  it.each([
    [599, true],
    [600, false],
  ])("a %s px window is narrow: %s", (width, narrow) => {
    expect(isNarrow(width)).toBe(narrow);
  });
});

describe("sidebar and detail pane", () => {
  const CONTACT = normalizeUser({ id: "u-bob", nickname: "Bob" });

  function view(tab: Tab, fields: Partial<LayoutInput> = {}): LayoutInput {
    return {
      tab,
      ownProfileOpen: false,
      selectedContact: null,
      settingsDetailOpen: false,
      openChatSelection: null,
      narrow: false,
      channelListed: false,
      ...fields,
    };
  }

  // What is chosen, whether the detail is active, and the pane shown wide.
  it.each<[string, LayoutInput, boolean, DetailPane]>([
    ["chats, nothing selected", view("chats"), false, "empty"],
    ["chats, a listed channel", view("chats", { channelListed: true }), true, "chat"],
    ["contacts, nobody selected", view("contacts"), false, "empty"],
    ["contacts, a contact", view("contacts", { selectedContact: CONTACT }), true, "contact"],
    ["a contact kept while in chats", view("chats", { selectedContact: CONTACT }), false, "empty"],
    ["a channel kept while in contacts", view("contacts", { channelListed: true }), false, "empty"],
    ["settings, list only", view("settings"), false, "settings"],
    ["settings, detail open", view("settings", { settingsDetailOpen: true }), true, "settings"],
    ["open chat, nothing selected", view("openchat"), false, "openchat"],
    ["open chat, a room", view("openchat", { openChatSelection: { kind: "room", id: "r" } }), true, "openchat"],
    ["calls", view("calls"), false, "empty"],
    ["own profile over the calls tab", view("calls", { ownProfileOpen: true }), true, "ownProfile"],
    ["own profile over a channel", view("chats", { ownProfileOpen: true, channelListed: true }), true, "ownProfile"],
  ])("%s", (_, input, active, pane) => {
    expect(detailActive(input)).toBe(active);
    expect(detailPane(input)).toBe(pane);
    // Wide, both columns show.
    expect([sidebarShown(input), detailPaneShown(input)]).toEqual([true, true]);
    // Narrow, exactly one: the detail when active, else the sidebar.
    const narrow = { ...input, narrow: true };
    expect([sidebarShown(narrow), detailPaneShown(narrow)]).toEqual([!active, active]);
    expect(detailPane(narrow)).toBe(active ? pane : null);
  });

  it("has no empty state in the narrow layout", () => {
    expect(detailPane(view("chats", { narrow: true }))).toBeNull();
    expect(detailPane(view("chats", { narrow: true, channelListed: true }))).toBe("chat");
  });
});
