import { describe, expect, it } from "vitest";

import type { Tab } from "../app";
import { fallbackTab, tabsForSpace, tabTitleKey } from "./sidebarTabs";

describe("tab sets", () => {
  it.each([
    ["personal space", true, ["contacts", "calls", "chats", "openchat", "settings"], "common.contacts"],
    ["workspace", false, ["contacts", "calls", "chats", "public", "settings"], "sidebar.tabTeammates"],
  ])("the %s's bar and the contacts label", (_, personal, ids, contactsLabel) => {
    const tabs = tabsForSpace(personal);
    expect(tabs.map((tab) => tab.id)).toEqual(ids);
    expect(tabs[0].labelKey).toBe(contactsLabel);
  });
});

describe("tab fall-back", () => {
  it.each<[Tab, boolean, Tab | null]>([
    ["public", true, "chats"],
    ["openchat", false, "chats"],
    ["openchat", true, null],
    ["public", false, null],
    ["contacts", true, null],
    ["settings", false, null],
  ])("%s with personal=%s -> %s", (tab, personal, replacement) => {
    expect(fallbackTab(tab, personal)).toBe(replacement);
  });

  it("titles a tab missing from the space's bar as the chats tab", () => {
    expect(tabTitleKey("public", true)).toBe("common.chat");
    expect(tabTitleKey("contacts", false)).toBe("sidebar.tabTeammates");
  });
});
