// @vitest-environment happy-dom
/**
 * The chats tab body around its rows: the message results with records that
 * name nothing, the no-results line, the first steps only once the server's
 * list has arrived, and the row menu opening, acting and closing.
 */
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, CHANNELS_CHANGED_EVENT, createAppContext, type AppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import { normalizeUser, PERSONAL_TENANT_ID, type User } from "../server/records";
import { StorageClient } from "../server/storage";
import { escapeStack } from "../widgets/escapeStack";
import { channel, ME, named } from "../widgets/testing/channels";
import { cleanup, click, one, pressKey, render } from "../widgets/testing/render";
import { ChatList, type ChatListProps } from "./ChatList";
import type { FirstStepsActions } from "./FirstSteps";

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});

const USER = normalizeUser({ id: ME, nickname: "Myself" }) as User;
const WORKSPACE = "22222222-2222-4222-8222-222222222222";
const SELF = channel("self", { id: "c-self" });
const BOT = channel("direct", { id: "c-bot", settings: { bot: true } }, named("Helper"));
const ANNA = channel("group", { id: "c-anna", name: "" }, named("Anna Kim", "Bo"));
const TEAM = channel("group", { id: "c-team", name: "Team" }, named("Carl"));

let app: AppContext;
let rpc: ReturnType<typeof vi.fn>;
let selected: unknown[][];

beforeEach(() => {
  rpc = vi.fn(() => Promise.resolve({}));
  const services = { realtime: { rpc } } as unknown as Parameters<typeof createAppContext>[0];
  app = createAppContext(services, { user: USER });
  selected = [];
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const firstSteps = (fields: Partial<FirstStepsActions> = {}): FirstStepsActions => ({
  inviteLink: { busy: false, copied: false, regenerated: false, copy: () => {}, regenerate: () => Promise.resolve() },
  onCreateWorkspace: () => {},
  onBrowseOpenChat: () => {},
  onInviteTeammates: () => {},
  openChatUnavailable: false,
  ...fields,
});

function ui(props: Partial<ChatListProps>) {
  return (
    <AppContextProvider value={app}>
      <ChatList
        channels={[SELF, ANNA, TEAM]}
        myId={ME}
        currentUser={USER}
        selectedChannelId={null}
        onSelectChannel={(...args) => selected.push(args)}
        {...props}
      />
    </AppContextProvider>
  );
}

/** Renders, then lets the answers already given arrive. */
async function shown(props: Partial<ChatListProps>) {
  const rendered = render(ui(props));
  await act(async () => {});
  return rendered;
}

const texts = (selector: string) =>
  [...document.querySelectorAll(selector)].map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim());
const rowIds = () =>
  [...document.querySelectorAll<HTMLElement>(".channel-list .channel-item")].map((row) => row.dataset.channelId);

describe("searching the chats", () => {
  it("filters the rows at once and shows the settled search's messages above them, unknowns named so", async () => {
    rpc.mockResolvedValue({
      messages: [
        {
          id: "m-1",
          channel_id: "c-anna",
          sender: { id: "u-bo", nickname: "Bo" },
          content: "ask anna",
          created_at: "",
        },
        // A message of a conversation not in the list, from nobody known, at no time.
        { id: "m-2", channel_id: "c-gone", content: "anna said" },
      ],
    });
    await shown({ searchText: "anna", searchQuery: "anna" });
    expect(rpc).toHaveBeenCalledWith("searchMessages", { q: "anna", limit: 20, tenant_id: PERSONAL_TENANT_ID });
    expect(rowIds()).toEqual(["c-anna"]);
    expect(texts(".search-section-title")).toEqual(["Messages", "Chats"]);
    expect(texts(".search-result-item .channel-name")).toEqual(["Anna Kim, Bo", "Unknown"]);
    expect(texts(".search-result-item .channel-preview")).toEqual(["Bo ask anna", "Unknown anna said"]);
    expect(texts(".search-result-item .channel-time")).toEqual(["", ""]);
    click(document.querySelectorAll(".search-result-item")[1]);
    expect(selected).toEqual([["c-gone", "m-2"]]);
    expect(document.querySelector(".tab-placeholder")).toBeNull();
  });

  it("says no results only once the search has answered with nothing and no row matched", async () => {
    let answer: (value: unknown) => void = () => {};
    const held = new Promise((resolve) => {
      answer = resolve;
    });
    rpc.mockReturnValue(held);
    await shown({ searchText: "zz", searchQuery: "zz" });
    expect(rowIds()).toEqual([]);
    expect(texts(".loading-text")).toEqual(["Searching..."]);
    expect(document.querySelector(".tab-placeholder")).toBeNull();
    answer({ messages: [] });
    await act(async () => {
      await held;
    });
    expect(texts(".tab-placeholder")).toEqual(["No results"]);
    expect(document.querySelector(".loading-text")).toBeNull();
  });

  it("searches nothing and shows no section titles while the text is blank", async () => {
    await shown({ searchText: "  ", searchQuery: "" });
    expect(rpc).not.toHaveBeenCalled();
    expect(document.querySelector(".search-section-title")).toBeNull();
    expect(rowIds()).toEqual(["c-self", "c-anna", "c-team"]);
  });
});

describe("first steps", () => {
  it.each<[string, Partial<ChatListProps>, string[]]>([
    ["not from the cached list alone", { channels: [SELF, BOT], channelsConfirmed: false }, []],
    [
      "personal space with only self and a bot",
      { channels: [SELF, BOT], channelsConfirmed: true },
      ["first-steps-start"],
    ],
    ["not while searching", { channels: [SELF, BOT], channelsConfirmed: true, searchText: "x" }, []],
    ["not with a real conversation", { channels: [SELF, TEAM], channelsConfirmed: true }, []],
    [
      "a workspace with only self and a bot",
      { channels: [SELF, BOT], channelsConfirmed: true, currentTenantId: WORKSPACE },
      ["first-steps"],
    ],
  ])("%s", async (_, props, blocks) => {
    await shown({ firstSteps: firstSteps(), ...props });
    const found = [...document.querySelectorAll(".first-steps, .first-steps-start")].map((node) => node.className);
    expect(found).toEqual(blocks);
  });

  it("offers the personal rows, the invite hint following the link's state, open chat only when available", async () => {
    const actions: string[] = [];
    const steps = (fields: Partial<FirstStepsActions>) =>
      firstSteps({
        onCreateWorkspace: () => actions.push("team"),
        onBrowseOpenChat: () => actions.push("openchat"),
        ...fields,
      });
    const rendered = await shown({ channels: [SELF], channelsConfirmed: true, firstSteps: steps({}) });
    expect(texts(".first-steps-row-title")).toEqual(["Invite friends", "Create team", "Browse Open Chat"]);
    click(document.querySelectorAll(".first-steps-row")[1]);
    click(document.querySelectorAll(".first-steps-row")[2]);
    expect(actions).toEqual(["team", "openchat"]);

    const link = steps({}).inviteLink;
    rendered.rerender(
      ui({ channels: [SELF], channelsConfirmed: true, firstSteps: steps({ inviteLink: { ...link, busy: true } }) }),
    );
    expect(texts(".first-steps-hint")[0]).toBe("Creating link...");
    expect(document.querySelector<HTMLButtonElement>(".first-steps-row")?.disabled).toBe(true);
    rendered.rerender(
      ui({
        channels: [SELF],
        channelsConfirmed: true,
        firstSteps: steps({ inviteLink: { ...link, copied: true }, openChatUnavailable: true }),
      }),
    );
    expect(texts(".first-steps-hint")).toEqual(["Invite link copied!", "A separate space for work chats"]);
  });
});

describe("the row menu", () => {
  function rightClick(id: string, x = 40, y = 90) {
    const row = one(`.channel-item[data-channel-id="${id}"]`);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y });
    act(() => {
      row.dispatchEvent(event);
    });
    return event;
  }

  it("opens at the pointer instead of the browser's menu, acts, and asks for the list to reload", async () => {
    let changed = 0;
    const onChanged = () => (changed += 1);
    window.addEventListener(CHANNELS_CHANGED_EVENT, onChanged);
    try {
      await shown({});
      expect(rightClick("c-team").defaultPrevented).toBe(true);
      const menu = one(".channel-context-menu");
      expect(menu.style.left).toBe("40px");
      expect(menu.style.top).toBe("90px");
      expect(texts(".context-menu-item")).toEqual([
        "📌 Pin to top",
        "🔔 Mute notifications",
        "⌨️ Hide typing indicator",
      ]);
      click(one('.context-menu-item[data-entry="mute"]'));
      expect(document.querySelector(".channel-context-menu")).toBeNull();
      await act(async () => {});
      expect(rpc).toHaveBeenCalledWith("updateNotification", { channel_id: "c-team", notification: "none" });
      expect(changed).toBe(1);
    } finally {
      window.removeEventListener(CHANNELS_CHANGED_EVENT, onChanged);
    }
  });

  it("closes on a click anywhere and on Escape, and is gone with its conversation", async () => {
    const rendered = await shown({});
    rightClick("c-team");
    click(document.body);
    expect(document.querySelector(".channel-context-menu")).toBeNull();
    rightClick("c-team");
    pressKey("Escape");
    expect(document.querySelector(".channel-context-menu")).toBeNull();
    rightClick("c-team");
    expect(escapeStack.size).toBe(1);
    rendered.rerender(ui({ channels: [SELF, ANNA] }));
    expect(document.querySelector(".channel-context-menu")).toBeNull();
    // Nor does it take an Escape meant for a dialog below.
    expect(escapeStack.size).toBe(0);
    expect(rpc).not.toHaveBeenCalled();
  });

  it("leaves out the typing entry when the user has switched typing indicators off", async () => {
    const quiet = normalizeUser({ id: ME, nickname: "Myself", settings: { show_typing_indicator: false } }) as User;
    await shown({ currentUser: quiet });
    rightClick("c-team");
    expect(texts(".context-menu-item")).toEqual(["📌 Pin to top", "🔔 Mute notifications"]);
  });
});
