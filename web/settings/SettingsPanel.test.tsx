// @vitest-environment happy-dom
/**
 * The panel over a scripted server: optimistic switches and their flip
 * back, the master switch greying the kinds it governs, the language
 * dialog staying open, the text size applied on release only, the cache
 * notice and the notices dialog's Escape.
 */
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { FONT_SCALE_KEY } from "../appearance/fontScale";
import { i18n, initTranslator } from "../appearance/i18n";
import type { User } from "../server/records";
import { fakeServices, scriptedRealtime } from "../widgets/testing/fakeServices";
import { cleanup, click, one, pressKey, render } from "../widgets/testing/render";
import { SettingsPanel } from "./SettingsPanel";

const USER: User = {
  id: "11111111-1111-1111-1111-111111111111",
  email: "alice@example.test",
  nickname: "Alice",
  username: "alice",
  avatar_url: null,
  status_message: "",
  status: "active",
  provider: "email",
  official: false,
  has_password: true,
  phone_number: "",
  phone_verified_at: null,
  can_send_original: true,
  created_at: "",
  settings: {
    notifications_enabled: true,
    notif_chat: true,
    notif_board_article: false,
    notif_board_comment: true,
    show_typing_indicator: true,
    allow_non_friend_messages: true,
    my_bubble_color: "blue",
    other_bubble_color: "gray",
  },
};

interface Call {
  method: string;
  params: unknown;
}

let calls: Call[];
let refuse: (call: Call) => boolean;

beforeEach(async () => {
  calls = [];
  refuse = () => false;
  localStorage.clear();
  await act(async () => {
    await initTranslator("en");
    await i18n.changeLanguage("en");
  });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}

function show(
  category: string,
  options: { clearLocalCache?: (options?: { keepPendingSends?: boolean }) => Promise<void>; user?: User } = {},
) {
  const onUserSettingsChanged = vi.fn();
  const realtime = scriptedRealtime((method, params) => {
    const call = { method, params };
    calls.push(call);
    return refuse(call) ? Promise.reject(new Error("refused")) : Promise.resolve({});
  });
  const services = fakeServices(
    options.clearLocalCache === undefined ? {} : { clearLocalCache: options.clearLocalCache },
    { realtime },
  );
  render(
    <AppContextProvider value={createAppContext(services)}>
      <SettingsPanel
        category={category}
        currentUser={options.user ?? USER}
        isNarrow={false}
        tenants={[]}
        currentTenantId="00000000-0000-0000-0000-000000000001"
        onSwitchTenant={() => {}}
        onBack={() => {}}
        updateAvailable={null}
        onUserSettingsChanged={onUserSettingsChanged}
        onChannelsChanged={() => {}}
        onReloadTenants={() => {}}
        channels={[]}
        onOpenMessage={() => {}}
      />
    </AppContextProvider>,
  );
  return { onUserSettingsChanged };
}

function rows(): HTMLLabelElement[] {
  return [...document.querySelectorAll<HTMLLabelElement>(".settings-toggle-row")];
}

function rowState(row: HTMLLabelElement): { on: boolean; disabled: boolean } {
  const input = one<HTMLInputElement>("input", row);
  return { on: input.checked, disabled: row.classList.contains("disabled") && input.disabled };
}

describe("server switches", () => {
  it("a switch flips at once and flips back when updateMe fails", async () => {
    refuse = () => true;
    show("notifications");
    const chat = rows()[1];
    click(one("input", chat));
    expect(rowState(chat).on).toBe(false);
    expect(calls).toEqual([{ method: "updateMe", params: { settings: { notif_chat: false } } }]);
    await settle();
    expect(rowState(chat).on).toBe(true);
  });

  it("the master switch greys the three kinds and keeps their values for when it is on again", async () => {
    show("notifications");
    const [master, chat, article, comment] = rows();
    const kinds = () => [chat, article, comment].map(rowState);
    expect(kinds()).toEqual([
      { on: true, disabled: false },
      { on: false, disabled: false },
      { on: true, disabled: false },
    ]);
    click(one("input", master));
    await settle();
    expect(kinds()).toEqual([
      { on: true, disabled: true },
      { on: false, disabled: true },
      { on: true, disabled: true },
    ]);
    expect(master.textContent).toContain("All notifications off");
    click(one("input", master));
    await settle();
    expect(kinds()).toEqual([
      { on: true, disabled: false },
      { on: false, disabled: false },
      { on: true, disabled: false },
    ]);
    expect(calls.map((call) => call.params)).toEqual([
      { settings: { notifications_enabled: false } },
      { settings: { notifications_enabled: true } },
    ]);
  });

  it("a user whose settings lack a key sees that switch on", () => {
    show("notifications", { user: { ...USER, settings: undefined } });
    expect(rows().map((row) => rowState(row).on)).toEqual([true, true, true, true, true]);
  });

  it("the non-contacts switch asks for the user again only after a successful save", async () => {
    const { onUserSettingsChanged } = show("general");
    const nonContacts = rows().find((row) => row.textContent?.includes("Messages from non-contacts"));
    expect(nonContacts).toBeDefined();
    if (nonContacts === undefined) return;
    click(one("input", nonContacts));
    await settle();
    expect(onUserSettingsChanged).toHaveBeenCalledTimes(1);
    refuse = () => true;
    click(one("input", nonContacts));
    await settle();
    expect(onUserSettingsChanged).toHaveBeenCalledTimes(1);
    expect(rowState(nonContacts).on).toBe(false);
  });
});

describe("general", () => {
  it("the theme buttons set and remove data-theme", () => {
    show("general");
    const buttons = [...document.querySelectorAll<HTMLButtonElement>(".settings-section > .settings-theme-options")][0];
    const [system, , dark] = [...buttons.querySelectorAll("button")];
    click(dark);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(dark.classList.contains("active")).toBe(true);
    click(system);
    expect(document.documentElement.hasAttribute("data-theme")).toBe(false);
  });

  it("the language dialog stays open after a choice, with the check on the new language", async () => {
    show("general");
    const languageRow = [...document.querySelectorAll(".settings-action-row")].find((row) =>
      row.textContent?.includes("Language"),
    );
    expect(languageRow).toBeDefined();
    if (languageRow === undefined) return;
    click(languageRow);
    const korean = [...document.querySelectorAll(".settings-lang-row")].find((row) =>
      row.textContent?.includes("한국어"),
    );
    expect(korean).toBeDefined();
    if (korean === undefined) return;
    click(korean);
    await act(() => vi.waitFor(() => expect(i18n.language).toBe("ko")));
    expect(document.querySelector(".language-modal")).not.toBeNull();
    expect(one(".language-modal h3").textContent).toBe(i18n.t("sidebar.language"));
    expect(one(".settings-lang-row.active").textContent).toContain("한국어");
    pressKey("Escape");
    expect(document.querySelector(".language-modal")).toBeNull();
  });

  it("the text size changes the label while dragging and the zoom only on release", () => {
    localStorage.setItem(FONT_SCALE_KEY, "1");
    show("general");
    const slider = one<HTMLInputElement>(".settings-font-slider");
    act(() => {
      Reflect.set(HTMLInputElement.prototype, "value", "4", slider);
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(one(".settings-font-size-label").textContent).toBe("Very large");
    expect(document.querySelectorAll(".settings-font-step-dot.active")).toHaveLength(5);
    expect(localStorage.getItem(FONT_SCALE_KEY)).toBe("1");
    expect(document.body.style.getPropertyValue("zoom")).not.toBe("1.3");
    act(() => {
      slider.dispatchEvent(new PointerEvent("pointerup", { bubbles: true }));
    });
    expect(localStorage.getItem(FONT_SCALE_KEY)).toBe("1.3");
    expect(document.body.style.getPropertyValue("zoom")).toBe("1.3");
  });
});

describe("chats", () => {
  it("the swatches follow the dark theme, and a refused colour save keeps the local choice", async () => {
    refuse = () => true;
    document.documentElement.removeAttribute("data-theme");
    show("chats");
    const blue = one<HTMLButtonElement>('.settings-color-swatch[data-key="blue"]');
    expect(blue.style.background.toUpperCase()).toContain("#007AFF");
    act(() => document.documentElement.setAttribute("data-theme", "dark"));
    await settle();
    expect(blue.style.background.toUpperCase()).toContain("#0A84FF");
    document.documentElement.removeAttribute("data-theme");

    click(one('.settings-color-swatch[data-key="mint"]'));
    await settle();
    expect(calls.map((call) => call.params)).toEqual([{ settings: { my_bubble_color: "mint" } }]);
    expect(one(".settings-color-swatch.active:not(.other)").dataset.key).toBe("mint");
    expect(localStorage.getItem("halvoren_my_bubble")).toBe("mint");
  });
});

describe("data and about", () => {
  it.each([
    ["succeeds", () => Promise.resolve(), "Cache cleared."],
    ["fails", () => Promise.reject(new Error("disk")), "Couldn't clear the cache."],
  ])("clearing the cache after confirming: a notice when it %s", async (_case, clearLocalCache, notice) => {
    const clear = vi.fn(clearLocalCache);
    show("data", { clearLocalCache: clear });
    click(one(".settings-action-row"));
    expect(clear).not.toHaveBeenCalled();
    click(one(".prompt-modal-actions .danger"));
    await settle();
    expect(clear).toHaveBeenCalledTimes(1);
    expect(clear).toHaveBeenCalledWith({ keepPendingSends: true });
    expect(one(".confirm-modal-message").textContent).toBe(notice);
  });

  it("the notices dialog: Escape steps back from an item, then closes", () => {
    show("about");
    const licensesRow = [...document.querySelectorAll(".settings-action-row")].find((row) =>
      row.textContent?.includes("Open-source licenses"),
    );
    expect(licensesRow).toBeDefined();
    if (licensesRow === undefined) return;
    click(licensesRow);
    const pretendard = [...document.querySelectorAll(".licenses-row")].find((row) =>
      row.textContent?.includes("Pretendard"),
    );
    expect(pretendard).toBeDefined();
    if (pretendard === undefined) return;
    click(pretendard);
    expect(one(".licenses-text").textContent).toContain("SIL OPEN FONT LICENSE");
    pressKey("Escape");
    expect(document.querySelector(".licenses-text")).toBeNull();
    expect(document.querySelector(".licenses-intro")).not.toBeNull();
    pressKey("Escape");
    expect(document.querySelector(".licenses-modal")).toBeNull();
  });

  it("the version reads ? until the shell answers", () => {
    show("about");
    expect(one(".settings-info-row").textContent).toContain("v? Desktop");
  });
});
