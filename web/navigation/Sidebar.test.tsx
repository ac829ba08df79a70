// @vitest-environment happy-dom
/**
 * The sidebar's frame: the space drawer (order, divider, badges, the manage
 * button, closing), the space button, the header's buttons per tab with the
 * compose menu, the tab fall-back, the settings menu and the update banner.
 */
import { act, type ReactNode } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext, type Tab } from "../app";
import { initTranslator } from "../appearance/i18n";
import { normalizeTenant, normalizeUser, PERSONAL_TENANT_ID, type Tenant, type User } from "../server/records";
import { StorageClient } from "../server/storage";
import { cleanup, click, mouseDown, one, render } from "../widgets/testing/render";
import { Sidebar, type SidebarProps } from "./Sidebar";
import { offlineServices } from "./testing/offlineServices";
import { SidebarHeader, type SidebarHeaderProps } from "./SidebarHeader";

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const ME = normalizeUser({ id: "u-me", nickname: "alice", username: "alice_w" }) as User;
const NORTHWIND = "11111111-1111-4111-8111-111111111111";
const LUNCH = "22222222-2222-4222-8222-222222222222";

function tenant(id: string, fields: Record<string, unknown> = {}): Tenant {
  return normalizeTenant({ id, type: id === PERSONAL_TENANT_ID ? "personal" : "business", ...fields }) as Tenant;
}
const PERSONAL = tenant(PERSONAL_TENANT_ID, { name: "alice" });
const northwind = (fields: Record<string, unknown> = {}) =>
  tenant(NORTHWIND, { name: "northwind", slug: "nw", owner_id: ME.id, ...fields });
const lunch = tenant(LUNCH, { name: "Lunch", slug: "lunch", owner_name: "Bob", unread_count: 150 });

function inApp(ui: ReactNode) {
  const app = createAppContext(offlineServices(), { user: ME });
  return <AppContextProvider value={app}>{ui}</AppContextProvider>;
}

function sidebarProps(overrides: Partial<SidebarProps> = {}): SidebarProps {
  return {
    currentUser: ME,
    channels: [],
    selectedChannelId: null,
    activeTab: "settings",
    tenants: [PERSONAL],
    onTabChange: vi.fn(),
    onSelectChannel: vi.fn(),
    onLogout: vi.fn(),
    ...overrides,
  };
}

const texts = (selector: string) =>
  [...document.querySelectorAll(selector)].map((node) => (node.textContent ?? "").trim());
const openDrawer = () => click(one(".workspace-header-btn"));

describe("space drawer", () => {
  it("with only the personal space: no divider between groups, and Create team with its hint", () => {
    render(inApp(<Sidebar {...sidebarProps()} />));
    openDrawer();
    expect(document.querySelector(".workspace-drawer-space-divider")).toBeNull();
    expect(one(".workspace-drawer-manage").textContent).toBe(
      "Create teamChat with your colleagues in a space of its own",
    );
  });

  it("lists the personal space first, then the workspaces in order, with their lines, check and badge", () => {
    render(
      inApp(<Sidebar {...sidebarProps({ tenants: [northwind(), lunch, PERSONAL], currentTenantId: NORTHWIND })} />),
    );
    openDrawer();
    const items = [...document.querySelectorAll(".workspace-drawer-list > *")].map((node) => ({
      classes: node.className,
      name: node.querySelector(".workspace-drawer-item-name")?.textContent,
      line: node.querySelector(".workspace-drawer-item-type")?.textContent,
      avatar: node.querySelector(".workspace-avatar")?.className,
      check: node.querySelector(".workspace-check") !== null,
      badge: node.querySelector(".workspace-unread-badge")?.textContent,
    }));
    expect(items).toEqual([
      {
        classes: "workspace-drawer-item",
        name: "Personal",
        line: "Personal",
        avatar: "workspace-avatar",
        check: false,
        badge: undefined,
      },
      { classes: "workspace-drawer-divider workspace-drawer-space-divider", check: false },
      {
        classes: "workspace-drawer-item active",
        name: "northwind",
        line: "nw · My team",
        avatar: "workspace-avatar selected business",
        check: true,
        badge: undefined,
      },
      {
        classes: "workspace-drawer-item",
        name: "Lunch",
        line: "lunch · Bob",
        avatar: "workspace-avatar business",
        check: false,
        badge: "99+",
      },
    ]);
    expect(texts(".workspace-avatar")).toEqual(["a", "N", "L"]);
    expect(one(".workspace-drawer-manage").textContent).toBe("Manage teams");
  });

  it("switches even to the current space and closes after its closing animation", () => {
    vi.useFakeTimers();
    const onSwitchTenant = vi.fn();
    render(inApp(<Sidebar {...sidebarProps({ onSwitchTenant })} />));
    openDrawer();
    click(one(`.workspace-drawer-item[data-tenant-id="${PERSONAL_TENANT_ID}"]`));
    expect(onSwitchTenant).toHaveBeenCalledWith(PERSONAL_TENANT_ID);
    expect(one(".workspace-drawer-overlay").classList.contains("closing")).toBe(true);
    act(() => {
      vi.advanceTimersByTime(249);
    });
    expect(document.querySelector(".workspace-drawer-overlay")).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(document.querySelector(".workspace-drawer-overlay")).toBeNull();
  });

  it("closes on a click on the dimmed area, not on one inside the panel", () => {
    render(inApp(<Sidebar {...sidebarProps()} />));
    openDrawer();
    click(one(".workspace-drawer-header"));
    expect(one(".workspace-drawer-overlay").classList.contains("closing")).toBe(false);
    click(one(".workspace-drawer-overlay"));
    expect(one(".workspace-drawer-overlay").classList.contains("closing")).toBe(true);
  });

  it("opens the workspace settings from the manage button and closes", () => {
    const onTabChange = vi.fn();
    const onSelectSettingsCategory = vi.fn();
    render(inApp(<Sidebar {...sidebarProps({ activeTab: "calls", onTabChange, onSelectSettingsCategory })} />));
    openDrawer();
    click(one(".workspace-drawer-manage"));
    expect(onTabChange).toHaveBeenCalledWith("settings");
    expect(onSelectSettingsCategory).toHaveBeenCalledWith("workspace");
    expect(one(".workspace-drawer-overlay").classList.contains("closing")).toBe(true);
  });
});

describe("space button", () => {
  it.each([
    ["the personal space", [PERSONAL, lunch], PERSONAL_TENANT_ID, "", "a", "Personal", true],
    ["a workspace with its own unread messages", [PERSONAL, lunch], LUNCH, "", "L", "Lunch", false],
    ["a workspace not yet among the spaces", [PERSONAL], NORTHWIND, "northwind", "N", "northwind", false],
    ["a workspace without any name", [PERSONAL], NORTHWIND, "", "W", "", false],
  ])("in %s", (_, tenants, currentTenantId, currentTenantName, letter, title, dot) => {
    render(inApp(<Sidebar {...sidebarProps({ tenants, currentTenantId, currentTenantName })} />));
    expect(one(".workspace-avatar-small").textContent).toBe(letter);
    expect(one(".workspace-avatar-small").classList.contains("business")).toBe(currentTenantId !== PERSONAL_TENANT_ID);
    expect(one(".workspace-header-title").textContent).toBe(title);
    expect(document.querySelector(".workspace-unread-dot") !== null).toBe(dot);
  });

  it("shows the user's photo as a storage thumbnail in the personal space", () => {
    const user = normalizeUser({ id: "u-me", nickname: "alice", avatar_url: "avatars/me.png" }) as User;
    render(inApp(<Sidebar {...sidebarProps({ currentUser: user })} />));
    expect(one<HTMLImageElement>(".workspace-avatar-small img").src).toMatch(/^https:\/\/storage\.test\/.*me\.png/);
  });
});

function headerProps(overrides: Partial<SidebarHeaderProps>): SidebarHeaderProps {
  return {
    currentUser: ME,
    tenants: [PERSONAL],
    currentTenantId: PERSONAL_TENANT_ID,
    currentTenantName: "",
    activeTab: "chats",
    onOpenDrawer: vi.fn(),
    onCreateChannel: vi.fn(),
    onAddContact: null,
    onCreatePublicChannel: vi.fn(),
    openChatAgreed: false,
    onOpenChatModal: vi.fn(),
    ...overrides,
  };
}

describe("header buttons", () => {
  it.each<[string, Tab, Partial<SidebarProps>, string[]]>([
    ["chats", "chats", {}, ["New chat"]],
    ["team chats", "public", { tenants: [PERSONAL, northwind()], currentTenantId: NORTHWIND }, ["Create room"]],
    ["personal contacts", "contacts", {}, ["Add contact"]],
    [
      "an administered workspace's teammates",
      "contacts",
      { tenants: [northwind({ my_role: "admin" })], currentTenantId: NORTHWIND },
      ["Add contact"],
    ],
    [
      "a teammate's workspace",
      "contacts",
      { tenants: [northwind({ my_role: "member" })], currentTenantId: NORTHWIND },
      [],
    ],
    ["calls", "calls", {}, []],
    ["settings", "settings", {}, []],
    ["open chat before its terms are agreed", "openchat", {}, []],
  ])("on %s", (_, activeTab, overrides, titles) => {
    render(inApp(<Sidebar {...sidebarProps({ activeTab, ...overrides })} />));
    expect([...document.querySelectorAll(".sidebar-header-btn")].map((button) => button.getAttribute("title"))).toEqual(
      titles,
    );
  });

  it("offers open chat's settings and new room once its terms are agreed", () => {
    const onOpenChatModal = vi.fn();
    render(<SidebarHeader {...headerProps({ activeTab: "openchat", openChatAgreed: true, onOpenChatModal })} />);
    for (const button of document.querySelectorAll(".sidebar-header-btn")) click(button);
    expect(onOpenChatModal.mock.calls).toEqual([["settings"], ["create"]]);
  });
});

describe("compose menu", () => {
  const menu = () => document.querySelector(".sidebar-compose-menu");

  it("toggles from the pencil, stays on a mouse-down inside and closes on one outside", () => {
    render(<SidebarHeader {...headerProps({})} />);
    const pencil = one(".sidebar-header-btn");
    click(pencil);
    expect(texts(".sidebar-compose-menu > *")).toEqual(["1:1 chat", "Group chat", "", "Video meeting"]);
    mouseDown(one(".sidebar-compose-sep"));
    mouseDown(pencil);
    expect(menu()).not.toBeNull();
    click(pencil);
    expect(menu()).toBeNull();
    click(pencil);
    mouseDown(document.body);
    expect(menu()).toBeNull();
  });

  it.each([
    [0, "dm"],
    [1, "group"],
    [2, "meeting"],
  ])("entry %i closes the menu and asks for a %s", (index, mode) => {
    const onCreateChannel = vi.fn((): void => {
      expect(menu()).toBeNull();
    });
    render(<SidebarHeader {...headerProps({ onCreateChannel })} />);
    click(one(".sidebar-header-btn"));
    click(document.querySelectorAll(".sidebar-compose-menu button")[index]);
    expect(onCreateChannel).toHaveBeenCalledWith(mode);
    expect(menu()).toBeNull();
  });
});

describe("tab bar and fall-back", () => {
  it.each<[string, Partial<SidebarProps>, Tab]>([
    ["team chats in the personal space", { activeTab: "public" }, "public"],
    [
      "open chat in a workspace",
      { activeTab: "openchat", tenants: [northwind()], currentTenantId: NORTHWIND },
      "openchat",
    ],
  ])("moves from %s to chats", (_, overrides) => {
    const onTabChange = vi.fn();
    render(inApp(<Sidebar {...sidebarProps({ ...overrides, onTabChange })} />));
    expect(onTabChange).toHaveBeenCalledWith("chats");
    expect(one(".sidebar-tab-title").textContent).toBe("Chat");
  });

  it("moves when a space switch leaves the active tab out, and shows the workspace's tabs", () => {
    const onTabChange = vi.fn();
    const props = sidebarProps({ activeTab: "openchat", onTabChange });
    const view = render(inApp(<Sidebar {...props} />));
    expect(onTabChange).not.toHaveBeenCalled();
    view.rerender(inApp(<Sidebar {...props} tenants={[northwind()]} currentTenantId={NORTHWIND} />));
    expect(onTabChange.mock.calls).toEqual([["chats"]]);
    view.rerender(inApp(<Sidebar {...props} tenants={[northwind()]} currentTenantId={NORTHWIND} activeTab="calls" />));
    const bar = [...document.querySelectorAll(".sidebar-tab")].map(
      (tab) => `${tab.getAttribute("aria-label")}${tab.classList.contains("active") ? "*" : ""}`,
    );
    expect(bar).toEqual(["Teammates", "Calls*", "Chat", "Team chats", "Settings"]);
    click(one('.sidebar-tab[data-tab="public"]'));
    expect(onTabChange).toHaveBeenLastCalledWith("public");
  });
});

describe("settings menu", () => {
  it("marks the chosen category unless the profile card is chosen", () => {
    const props = sidebarProps({ selectedSettingsCategory: "starred" });
    const view = render(inApp(<Sidebar {...props} />));
    expect(texts(".settings-menu-item.active")).toEqual(["Starred"]);
    expect(one(".settings-profile-card").classList.contains("active")).toBe(false);
    view.rerender(inApp(<Sidebar {...props} profileSelected />));
    expect(texts(".settings-menu-item.active")).toEqual([]);
    expect(one(".settings-profile-card").classList.contains("active")).toBe(true);
  });

  it("shows the user's card and reports the chosen card and category", () => {
    const onShowProfile = vi.fn();
    const onSelectSettingsCategory = vi.fn();
    const user = normalizeUser({ id: "u-me", nickname: "alice", username: "alice_w", status_message: "Away" }) as User;
    render(inApp(<Sidebar {...sidebarProps({ currentUser: user, onShowProfile, onSelectSettingsCategory })} />));
    expect(one(".settings-profile-card").textContent).toBe("aaliceAway@alice_w›");
    click(one(".settings-profile-card"));
    click(one('.settings-menu-item[data-category="data"]'));
    expect(onShowProfile).toHaveBeenCalledTimes(1);
    expect(onSelectSettingsCategory).toHaveBeenCalledWith("data");
  });

  it("names an account without nickname or username as unknown", () => {
    const user = normalizeUser({ id: "u-me" }) as User;
    render(inApp(<Sidebar {...sidebarProps({ currentUser: user })} />));
    expect(one(".settings-profile-card").textContent).toBe("?Unknown›");
  });

  it("signs out only through the confirmation", () => {
    const onLogout = vi.fn();
    render(inApp(<Sidebar {...sidebarProps({ onLogout })} />));
    click(one(".settings-menu-logout .danger"));
    expect(one(".confirm-modal-message").textContent).toBe("Log out of Halvoren?");
    click(one(".prompt-modal-actions .cancel"));
    expect(document.querySelector(".confirm-modal-message")).toBeNull();
    click(one(".settings-menu-logout .danger"));
    click(one(".prompt-modal-actions .danger"));
    expect(onLogout).toHaveBeenCalledTimes(1);
  });
});

describe("update banner", () => {
  it.each<[string, Partial<SidebarProps>, boolean]>([
    ["an update and its action", { updateAvailable: { version: "1.2.0" }, onUpdateClick: vi.fn() }, true],
    ["an update without an action", { updateAvailable: { version: "1.2.0" } }, false],
    ["no update", { onUpdateClick: vi.fn() }, false],
  ])("with %s", (_, overrides, shown) => {
    render(inApp(<Sidebar {...sidebarProps(overrides)} />));
    const banner = document.querySelector(".sidebar-update-banner");
    expect(banner !== null).toBe(shown);
    if (banner === null) return;
    expect(banner.textContent).toBe("Update to v1.2.0Restart");
    expect(banner.getAttribute("title")).toBe("Restart Halvoren to update to v1.2.0");
    click(banner);
    expect(overrides.onUpdateClick).toHaveBeenCalledTimes(1);
  });
});
