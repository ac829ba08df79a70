// @vitest-environment happy-dom
/**
 * The "Team chats" tab over a server whose answers the test gives: the
 * user's own rooms, the search and its rows, opening and joining, the
 * full-room notice, and answers that arrive too late to be shown.
 */
import { useState } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { AppContextProvider, type Tab } from "../app";
import type { Channel } from "../server/records";
import { RpcError } from "../server/rpcError";
import { channel, ME } from "../widgets/testing/channels";
import { cleanup, click, one, render, type Rendered } from "../widgets/testing/render";
import { PublicChannelsTab } from "./PublicChannelsTab";
import { deferredServer, settle, type DeferredServer } from "./testing/deferredApp";
import { useChannelFullNotice } from "./useChannelFullNotice";

const SPACE_A = "space-a";
const SPACE_B = "space-b";

let server: DeferredServer;
let events: string[];
let refreshes: (() => void)[];
let screen: Rendered;
const callsOf = (method: string) => server.callsOf(method);
const lastCall = (method: string) => server.lastCall(method);

interface Shown {
  space?: string;
  text?: string;
  query?: string;
  channels?: Channel[];
  /** Whether the tab is on screen (the sidebar keeps the notice while it is not). */
  tabShown?: boolean;
}

/** The sidebar's part of the wiring: the text, the settled query and the notice. */
function Harness({ space = SPACE_A, text = "", query = text.trim(), channels = [], tabShown = true }: Shown) {
  const notice = useChannelFullNotice(space);
  const [, setTyped] = useState("");
  if (!tabShown) return null;
  return (
    <PublicChannelsTab
      channels={channels}
      myId={ME}
      selectedChannelId={null}
      currentTenantId={space}
      searchText={text}
      onSearchText={setTyped}
      searchQuery={query}
      onRefreshChannels={() =>
        new Promise<void>((resolve) => {
          events.push("refresh");
          refreshes.push(() => {
            events.push("refreshed");
            resolve();
          });
        })
      }
      onSelectChannel={(id) => events.push(`select:${id}`)}
      onTabChange={(tab: Tab) => events.push(`tab:${tab}`)}
      channelFull={notice.info}
      onChannelFull={notice.set}
    />
  );
}

function show(props: Shown): void {
  const ui = (
    <AppContextProvider value={server.app}>
      <Harness {...props} />
    </AppContextProvider>
  );
  if (screen === undefined) screen = render(ui);
  else screen.rerender(ui);
}

function texts(selector: string): string[] {
  return [...screen.container.querySelectorAll(selector)].map((node) => (node.textContent ?? "").trim());
}

const row = (id: string) => one(`[data-channel-id="${id}"]`, screen.container);

function found(id: string, fields: Record<string, unknown> = {}) {
  return { id, name: `Room ${id}`, description: "", member_count: 2, is_member: false, ...fields };
}

beforeAll(async () => {
  await initTranslator("en");
});

beforeEach(() => {
  server = deferredServer();
  events = [];
  refreshes = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
  screen = undefined as unknown as Rendered;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the user's own rooms", () => {
  it("lists only the public channels, in the list's order, each with its time, preview and unread count", () => {
    const message = { id: "m-1", type: "text", content: "see you at noon", created_at: "2020-01-02T03:04:05Z" };
    show({
      channels: [
        channel("public", { id: "c-lunch", name: "Lunch", last_message: message, unread_count: 3 }),
        channel("group", { id: "c-group", name: "Group" }),
        channel("public", { id: "c-bare" }),
      ],
    });
    expect(texts(".channel-item .channel-name")).toEqual(["Lunch", "No name"]);
    expect(texts(".channel-item .channel-avatar")).toEqual(["#", "#"]);
    expect(texts(".channel-item .channel-preview")).toEqual(["see you at noon", ""]);
    expect(texts(".channel-item .unread-badge")).toEqual(["3"]);
    expect(one(".channel-time", row("c-lunch")).textContent).not.toBe("");
    expect(one(".channel-time", row("c-bare")).textContent).toBe("");
    expect(texts(".sidebar-section-hint")).toEqual(["Rooms anyone on the team can join"]);
    expect(screen.container.querySelector(".tab-placeholder")).toBeNull();
    expect(server.calls).toEqual([]);
  });

  it("says there are none yet, and opens a room in the chats tab", () => {
    show({});
    expect(texts(".tab-placeholder")).toEqual(["No team chats yet. Create the first room."]);
    show({ channels: [channel("public", { id: "c-lunch", name: "Lunch" })] });
    click(row("c-lunch"));
    expect(events).toEqual(["select:c-lunch", "tab:chats"]);
  });
});

describe("the search", () => {
  it("asks for 30 rooms of the settled text, says it is searching until they arrive, then shows them", async () => {
    show({ text: "lun", query: "" });
    expect(texts(".loading-text")).toEqual(["Searching..."]);
    expect(server.calls).toEqual([]);
    show({ text: "lunch " });
    expect(lastCall("searchPublicChannels").params).toEqual({ query: "lunch", limit: 30 });
    expect(texts(".loading-text")).toEqual(["Searching..."]);
    await lastCall("searchPublicChannels").answer({
      channels: [
        found("r-1", { name: "Lunch club", description: "Where we eat", member_count: 1 }),
        found("r-2", { name: "", member_count: 2, is_member: true }),
        { name: "a record without an id" },
      ],
    });
    expect(texts(".loading-text")).toEqual([]);
    expect(texts(".channel-item .channel-name")).toEqual(["Lunch club", "No name"]);
    expect(texts(".channel-item .channel-time")).toEqual(["1 member", "2 members"]);
    expect(texts(".channel-item .channel-preview")).toEqual(["Where we eat"]);
    expect(one(".join-badge", row("r-1")).textContent).toBe("Join");
    expect(row("r-2").querySelector(".join-badge")).toBeNull();
  });

  it.each([
    ["an empty list", { channels: [] }],
    ["no list at all", {}],
  ])("says there are no results for %s", async (_, answer) => {
    show({ text: "nothing" });
    await lastCall("searchPublicChannels").answer(answer);
    expect(texts(".tab-placeholder")).toEqual(["No results"]);
    expect(texts(".loading-text")).toEqual([]);
  });

  it("keeps the results shown when a later search fails, and logs it", async () => {
    show({ text: "lunch" });
    await lastCall("searchPublicChannels").answer({ channels: [found("r-1")] });
    show({ text: "lunch club" });
    await lastCall("searchPublicChannels").refuse(new Error("socket closed"));
    expect(texts(".channel-name")).toEqual(["Room r-1"]);
    expect(texts(".loading-text")).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("Failed to search public channels:", expect.any(Error));
  });

  it("empties the results at once when the box is cleared, and a late answer does not bring them back", async () => {
    show({ text: "lunch" });
    await lastCall("searchPublicChannels").answer({ channels: [found("r-1")] });
    show({ text: "lunch club" });
    const late = lastCall("searchPublicChannels");
    show({ text: "" });
    expect(texts(".channel-name")).toEqual([]);
    show({ text: "pizza" });
    await late.answer({ channels: [found("r-late")] });
    expect(texts(".channel-name")).toEqual([]);
    expect(texts(".loading-text")).toEqual(["Searching..."]);
  });

  it("shows only the latest search's answer, whichever arrives first", async () => {
    show({ text: "lu" });
    show({ text: "lunch" });
    const [earlier, later] = callsOf("searchPublicChannels");
    await later.answer({ channels: [found("r-lunch")] });
    await earlier.answer({ channels: [found("r-lu")] });
    expect(texts(".channel-name")).toEqual(["Room r-lunch"]);
  });

  it("drops the answer for a space the user has left, which also does not end the new space's search", async () => {
    show({ text: "lunch" });
    const fromA = lastCall("searchPublicChannels");
    // A switch empties the box (the sidebar does it); the user types again in the new space.
    show({ space: SPACE_B, text: "" });
    show({ space: SPACE_B, text: "rooms" });
    await fromA.answer({ channels: [found("r-from-a")] });
    expect(texts(".channel-name")).toEqual([]);
    expect(texts(".loading-text")).toEqual(["Searching..."]);
    await lastCall("searchPublicChannels").answer({ channels: [found("r-from-b")] });
    expect(texts(".channel-name")).toEqual(["Room r-from-b"]);
  });
});

describe("opening and joining a found room", () => {
  it("opens a room the user is in without joining it", async () => {
    show({ text: "lunch" });
    await lastCall("searchPublicChannels").answer({ channels: [found("r-mine", { is_member: true })] });
    click(row("r-mine"));
    expect(callsOf("joinPublicChannel")).toEqual([]);
    expect(events).toEqual(["select:r-mine", "tab:chats"]);
  });

  it("joins another, and opens it in the chats tab once the channel list has been reloaded", async () => {
    show({ text: "lunch" });
    await lastCall("searchPublicChannels").answer({ channels: [found("r-new")] });
    click(row("r-new"));
    expect(lastCall("joinPublicChannel").params).toEqual({ channel_id: "r-new" });
    await lastCall("joinPublicChannel").answer({});
    expect(events).toEqual(["refresh"]);
    await settle(() => refreshes[0]());
    expect(events).toEqual(["refresh", "refreshed", "select:r-new", "tab:chats"]);
  });

  const fullRoom = new RpcError({
    code: 403,
    message: "full",
    reason: "channel_full",
    details: { cap: 50, scope: "workspace" },
  });

  it.each<[string, Error, string[]]>([
    [
      "a full room shows the notice",
      fullRoom,
      ["This room is full Rooms in this team hold up to 50 people. Please contact your team admin."],
    ],
    ["any other refusal shows nothing", new RpcError({ code: 403, message: "not a member" }), []],
    ["a lost connection shows nothing", new Error("socket closed"), []],
  ])("%s, logs the failure and stays on the tab", async (_, error, notice) => {
    show({ text: "lunch" });
    await lastCall("searchPublicChannels").answer({ channels: [found("r-1")] });
    click(row("r-1"));
    await lastCall("joinPublicChannel").refuse(error);
    expect(texts(".modal-hint-error")).toEqual(notice);
    expect(screen.container.querySelector(".channel-full-create")).toBeNull();
    expect(events).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("Failed to join channel:", error);
  });

  it("keeps the notice while the tab is away, forgets it on the next join and does not show it in another space", async () => {
    show({ text: "lunch" });
    await lastCall("searchPublicChannels").answer({ channels: [found("r-1")] });
    click(row("r-1"));
    await lastCall("joinPublicChannel").refuse(fullRoom);
    show({ tabShown: false });
    show({});
    expect(texts(".modal-hint-error")).toHaveLength(1);
    show({ space: SPACE_B });
    expect(texts(".modal-hint-error")).toEqual([]);
    show({ space: SPACE_A, text: "lunch" });
    expect(texts(".modal-hint-error")).toHaveLength(1);
    await lastCall("searchPublicChannels").answer({ channels: [found("r-1")] });
    click(row("r-1"));
    expect(texts(".modal-hint-error")).toEqual([]);
  });

  it("after a switch of space a late join reloads the list but opens nothing, nor shows a notice", async () => {
    show({ text: "lunch" });
    await lastCall("searchPublicChannels").answer({ channels: [found("r-1"), found("r-2")] });
    click(row("r-1"));
    click(row("r-2"));
    const [first, second] = callsOf("joinPublicChannel");
    show({ space: SPACE_B });
    await first.answer({});
    await settle(() => refreshes[0]());
    await second.refuse(fullRoom);
    expect(events).toEqual(["refresh", "refreshed"]);
    expect(texts(".modal-hint-error")).toEqual([]);
    show({ space: SPACE_A });
    expect(texts(".modal-hint-error")).toEqual([]);
  });
});
