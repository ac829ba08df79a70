// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initTranslator } from "../appearance/i18n";
import { BUILTIN_THEME_MANIFEST, THEME_MANIFEST_KEY } from "../appearance/themeManifest";
import { normalizeUser, type Channel, type User } from "../server/records";
import { setTokenSaveState } from "../server/tokenSaving";
import { channel } from "../widgets/testing/channels";
import { cleanup, click, render, whenShown } from "../widgets/testing/render";
import { App } from "./App";
import { AppContextProvider, createAppContext, type AppContext, type ViewState } from "./appContext";
import {
  channelCreated,
  joinMeeting,
  leaveChannel,
  logout,
  openWorkspaceSettings,
  selectSettingsCategory,
  type SignOutTokens,
} from "./rootActions";
import type { Services } from "./services";
import { fakeServices } from "../widgets/testing/fakeServices";
import { pushToast } from "./notifications";
import { loadSignedInParts } from "./signedInParts";
import { RESIZING_CLASS, startSidebarResize } from "./sidebarResize";

// The sign-in screen talks to the auth server; here it is a button that signs Alice in.
vi.mock("../signin", () => ({
  LoginScreen: ({ onLogin }: { onLogin: (user: unknown) => void }) => (
    <button type="button" className="login-container" onClick={() => onLogin(ALICE)} />
  ),
}));
vi.mock("../shell/window", () => ({ getCurrentWindow: () => ({ setTitle: () => Promise.resolve() }) }));

const ALICE = signedInUser();

function signedInUser(): User {
  const user = normalizeUser({ id: "me", nickname: "Alice" });
  if (user === null) throw new Error("the fixture user did not normalise");
  return user;
}
const GENERAL = channel("public", { id: "c-general", name: "General" });
const RANDOM = channel("public", { id: "c-random", name: "Random" });

/** Services that reach nothing, logging the sign-out steps they are asked for. */
function loggingServices(log: string[]): Services {
  const services = fakeServices({
    clearLocalCache: () => {
      log.push("clearLocalCache");
      return Promise.reject(new Error("database is locked"));
    },
  });
  vi.spyOn(services.realtime, "disconnect").mockImplementation(() => log.push("disconnect"));
  return services;
}

let log: string[];
let app: AppContext;

function signedInApp(windowWidth = 1000, channels: Channel[] = [GENERAL, RANDOM]): AppContext {
  const built = createAppContext(loggingServices(log), { user: ALICE, windowWidth });
  built.stores.channels.set({ channels, confirmed: true });
  return built;
}

function renderApp(context: AppContext) {
  return render(
    <AppContextProvider value={context}>
      <App />
    </AppContextProvider>,
  );
}

function view(fields: Partial<ViewState>): void {
  act(() => app.stores.view.update(fields));
}

beforeAll(async () => {
  await initTranslator("en");
  // As the boot and the sign-in do before the signed-in window shows (the
  // whole window's modules: slow to transform on a first run).
  await loadSignedInParts();
}, 120_000);
beforeEach(() => {
  // A theme manifest fetched just now: the root's start fetches nothing.
  localStorage.setItem(THEME_MANIFEST_KEY, JSON.stringify({ fetchedAt: Date.now(), data: BUILTIN_THEME_MANIFEST() }));
  log = [];
  app = signedInApp();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  setTokenSaveState("idle");
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
});

describe("signing in and out", () => {
  it("signs out in order, not waiting for the server, and ignoring a cache that cannot be emptied", async () => {
    const tokens: SignOutTokens = {
      serverLogout: () => {
        log.push("serverLogout");
        return new Promise(() => {});
      },
      clearTokens: () => {
        log.push("clearTokens");
        return Promise.resolve();
      },
    };
    app.stores.view.update({ selectedChannelId: GENERAL.id, selectedContact: ALICE });
    const { container } = renderApp(app);
    await act(() => logout(app, tokens));
    expect(log).toEqual(["serverLogout", "disconnect", "clearTokens", "clearLocalCache"]);
    expect(app.stores.session.get().user).toBeNull();
    expect(app.stores.channels.get()).toEqual({ channels: [], confirmed: false });
    expect(app.stores.view.get()).toMatchObject({ selectedChannelId: null, selectedContact: null });
    expect(container.querySelector(".login-container")).not.toBeNull();
    expect(document.title).toBe("Halvoren");
  });

  it("starts a sign-in in the chats tab with nothing open", async () => {
    app.stores.session.update({ user: null });
    app.stores.view.update({
      tab: "settings",
      ownProfileOpen: true,
      selectedChannelId: GENERAL.id,
      selectedContact: ALICE,
      newConversation: { open: true, mode: "group" },
    });
    const { container } = renderApp(app);
    const login = container.querySelector(".login-container");
    if (login === null) throw new Error("no sign-in screen");
    click(login);
    await act(async () => {});
    expect(app.stores.view.get()).toMatchObject({
      tab: "chats",
      ownProfileOpen: false,
      selectedChannelId: null,
      selectedContact: null,
      newConversation: { open: false, mode: null },
    });
    expect(container.querySelector(".app .empty-chat")).not.toBeNull();
    expect(document.title).toBe("Halvoren @ Alice");
  });
});

describe("the detail pane", () => {
  const shown = (container: HTMLElement) => ({
    sidebar: container.querySelector(".sidebar-wrapper") !== null,
    handle: container.querySelector(".resize-handle") !== null,
    header: container.querySelector(".chat-header-name")?.textContent ?? null,
    back: container.querySelector(".back-button") !== null,
    empty: container.querySelector(".empty-chat p")?.textContent ?? null,
  });

  it("names the open channel, and shows the empty state once the channel leaves the list", async () => {
    view({ selectedChannelId: GENERAL.id });
    const { container } = renderApp(app);
    await whenShown(".chat-header-name", container);
    expect(shown(container)).toEqual({ sidebar: true, handle: true, header: "General", back: false, empty: null });
    act(() => app.stores.channels.update({ channels: [RANDOM] }));
    expect(shown(container)).toMatchObject({ header: null, empty: "Select a chat to start messaging" });
  });

  it("narrow: the conversation alone, and back returns to the sidebar alone", async () => {
    app = signedInApp(599);
    view({ selectedChannelId: GENERAL.id });
    const { container } = renderApp(app);
    await whenShown(".chat-header-name", container);
    expect(shown(container)).toEqual({ sidebar: false, handle: false, header: "General", back: true, empty: null });
    const back = container.querySelector(".back-button");
    if (back === null) throw new Error("no back button");
    click(back);
    expect(shown(container)).toEqual({ sidebar: true, handle: false, header: null, back: false, empty: null });
  });

  it("narrow settings: the menu alone, a category's panel alone, and back returns to the menu", async () => {
    app = signedInApp(599);
    view({ tab: "settings" });
    const { container } = renderApp(app);
    const panel = () => container.querySelector(".settings-panel") !== null;
    expect([shown(container).sidebar, panel()]).toEqual([true, false]);
    act(() => selectSettingsCategory(app, "general"));
    click(await whenShown(".settings-panel-back", container));
    expect([shown(container).sidebar, panel()]).toEqual([true, false]);
    act(() => selectSettingsCategory(app, "general"));
    await whenShown(".settings-panel", container);
    expect(shown(container).sidebar).toBe(false);
  });

  it("shows a contact's profile with the media of the direct conversation with them", async () => {
    const bob = normalizeUser({ id: "u-bob", nickname: "Bob" });
    if (bob === null) throw new Error("the fixture contact did not normalise");
    const direct = channel("direct", { id: "c-bob" }, [{ id: bob.id, userNickname: "Bob" }]);
    app = signedInApp(1000, [GENERAL, direct]);
    view({ tab: "contacts", selectedContact: bob });
    const { container } = renderApp(app);
    const media = await whenShown(".user-profile-media", container);
    expect(media.querySelector(".media-browser")).not.toBeNull();
  });

  it.each([
    ["contacts", "Select a contact to see their profile"],
    ["calls", "Start a call from a contact's profile, or join a meeting from the list"],
  ] as const)("the empty %s tab explains what to pick", (tab, hint) => {
    view({ tab });
    const { container } = renderApp(app);
    expect(shown(container).empty).toBe(hint);
  });
});

describe("the connection banner", () => {
  const banner = (container: HTMLElement) => ({
    shown: container.querySelector(".connection-banner")?.textContent ?? null,
    hasBanner: container.querySelector(".app")?.classList.contains("has-banner") ?? false,
  });
  const connected = (value: boolean) => act(() => app.stores.session.update({ connected: value }));
  const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

  it("stays away during a 2 s outage, shows after 3 s of a longer one, and goes when the link is back", () => {
    vi.useFakeTimers();
    const { container } = renderApp(app);
    connected(true);
    connected(false);
    advance(2000);
    connected(true);
    advance(5000);
    expect(banner(container)).toEqual({ shown: null, hasBanner: false });
    connected(false);
    advance(2999);
    expect(banner(container).shown).toBeNull();
    advance(1);
    expect(banner(container)).toEqual({ shown: "Connecting to server...", hasBanner: true });
    connected(true);
    expect(banner(container)).toEqual({ shown: null, hasBanner: false });
  });
});

describe("the toasts", () => {
  it("each closes 5 s after it appears, however often the window draws meanwhile", () => {
    vi.useFakeTimers();
    const { container } = renderApp(app);
    const titles = () => [...container.querySelectorAll(".in-app-toast-title")].map((title) => title.textContent ?? "");
    act(() => pushToast(app, { id: "a", title: "first" }));
    act(() => void vi.advanceTimersByTime(3000));
    // A second message, and the window drawn again for something else.
    act(() => pushToast(app, { id: "b", title: "second" }));
    act(() => app.stores.session.update({ connected: true }));
    act(() => void vi.advanceTimersByTime(2000));
    expect(titles()).toEqual(["second"]);
    act(() => void vi.advanceTimersByTime(3000));
    expect(titles()).toEqual([]);
  });
});

it("keeps the browser's context menu from the page once the root is up", () => {
  const { container } = renderApp(app);
  const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
  container.querySelector(".empty-chat")?.dispatchEvent(event);
  expect(event.defaultPrevented).toBe(true);
});

describe("what the root does for the screens", () => {
  it.each([
    ["succeeds", null, [RANDOM.id], null],
    ["is refused", new Error("RPC Error 403: not a member"), [GENERAL.id, RANDOM.id], GENERAL.id],
  ])("leaving a channel that %s", async (_, failure, listed, selected) => {
    const rpc = vi
      .spyOn(app.services.realtime, "rpc")
      .mockImplementation(() => (failure === null ? Promise.resolve({}) : Promise.reject(failure)));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    app.stores.view.update({ selectedChannelId: GENERAL.id });
    await leaveChannel(app, GENERAL.id);
    expect(rpc).toHaveBeenCalledWith("removeMember", { channel_id: GENERAL.id, user_id: ALICE.id });
    expect(app.stores.channels.get().channels.map((listedChannel) => listedChannel.id)).toEqual(listed);
    expect(app.stores.view.get().selectedChannelId).toBe(selected);
    expect(error.mock.calls.map((call): unknown => call[0])).toEqual(
      failure === null ? [] : ["Failed to leave channel:"],
    );
  });

  it("puts a created channel first unless listed, and opens it in the chats tab", () => {
    const fresh = channel("group", { id: "c-new", name: "New" });
    app.stores.view.update({ tab: "contacts", newConversation: { open: true, mode: "group" } });
    channelCreated(app, fresh);
    channelCreated(app, fresh);
    expect(app.stores.channels.get().channels.map((listed) => listed.id)).toEqual(["c-new", GENERAL.id, RANDOM.id]);
    expect(app.stores.view.get()).toMatchObject({
      tab: "chats",
      selectedChannelId: "c-new",
      newConversation: { open: false, mode: null },
    });
  });

  it("opens the workspace settings over the own profile", () => {
    app.stores.view.update({ ownProfileOpen: true, tab: "chats" });
    openWorkspaceSettings(app);
    expect(app.stores.view.get()).toMatchObject({
      ownProfileOpen: false,
      tab: "settings",
      settingsCategory: "workspace",
      settingsDetailOpen: true,
    });
  });

  it("joins a meeting only while signed in, with the screen open first", () => {
    const joins: unknown[][] = [];
    app = createAppContext(loggingServices(log), {
      user: ALICE,
      seams: {
        joinMeeting: (meetingId: string, code: string | undefined, myId: string) => {
          joins.push([meetingId, code, myId, app.stores.view.get().meetingScreenOpen]);
        },
      },
    });
    joinMeeting(app, "m-1", "code");
    app.stores.session.update({ user: null });
    joinMeeting(app, "m-2");
    expect(joins).toEqual([["m-1", "code", ALICE.id, true]]);
  });
});

describe("dragging the sidebar's edge", () => {
  it("follows the pointer at the body's zoom, stores the width it ends at, then lets go", () => {
    document.body.style.setProperty("zoom", "1.25");
    const prevented = vi.fn();
    startSidebarResize(app, { preventDefault: prevented });
    expect(prevented).toHaveBeenCalled();
    expect(document.body.classList.contains(RESIZING_CLASS)).toBe(true);
    expect(document.body.style.cursor).toBe("col-resize");
    document.dispatchEvent(new MouseEvent("mousemove", { clientX: 500 }));
    expect(app.stores.view.get().sidebarWidth).toBe(400);
    document.dispatchEvent(new MouseEvent("mouseup"));
    expect(localStorage.getItem("chat_sidebar_width")).toBe("400");
    expect(document.body.classList.contains(RESIZING_CLASS)).toBe(false);
    expect(document.body.style.cursor).toBe("");
    document.dispatchEvent(new MouseEvent("mousemove", { clientX: 300 }));
    expect(app.stores.view.get().sidebarWidth).toBe(400);
    document.body.style.removeProperty("zoom");
  });
});
