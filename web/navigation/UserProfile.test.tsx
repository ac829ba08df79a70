// @vitest-environment happy-dom
// Another person's profile over a scripted server: what it shows for plain,
// official and bare records, the two presentations, the media section, the
// call confirmation, and blocking (answered, refused, and answered after the
// profile was closed).
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { AppContextProvider, CONTACTS_CHANGED_EVENT, createAppContext } from "../app";
import { fakeServices, scriptedRealtime } from "../widgets/testing/fakeServices";
import { initTranslator } from "../appearance/i18n";
import { normalizeUser, type User } from "../server/records";
import { channel } from "../widgets/testing/channels";
import { cleanup, click, one, pressKey, render } from "../widgets/testing/render";
import { UserProfile, type UserProfileProps } from "./UserProfile";

function person(fields: Record<string, unknown>): User {
  const user = normalizeUser({ id: "u-bob", ...fields });
  if (user === null) throw new Error("the fixture user did not normalise");
  return user;
}

const BOB = person({ nickname: "Bob", username: "bob", status_message: "At the harbour" });
const NEWS = person({ id: "u-news", nickname: "Harbour News", username: "news", official: true });
const SYSTEM = person({ id: "u-sys", nickname: "Halvoren", provider: "system" });
const HELPER = person({ id: "u-helper", nickname: "Helper" });
const BARE = person({});
const DIRECT = channel("direct", { id: "c-bob" }, [{ id: "u-bob", userNickname: "Bob" }]);

interface Server {
  blocks: unknown[];
  answerBlock: () => void;
  refuseBlock: (error: Error) => void;
}

function mount(props: Partial<UserProfileProps> & { user: User }) {
  const server: Server = { blocks: [], answerBlock: () => {}, refuseBlock: () => {} };
  const rpc = (method: string, params: unknown) => {
    if (method !== "blockUser") return Promise.reject(new Error(`unexpected ${method}`));
    server.blocks.push(params);
    return new Promise((resolve, reject) => {
      server.answerBlock = () => resolve({});
      server.refuseBlock = reject;
    });
  };
  const services = fakeServices({}, { realtime: scriptedRealtime(rpc) });
  const app = createAppContext(services);
  app.stores.channels.update({ channels: [DIRECT] });
  const onClose = vi.fn();
  const rendered = render(
    <AppContextProvider value={app}>
      <UserProfile onClose={onClose} {...props} />
    </AppContextProvider>,
  );
  return { server, onClose, rendered };
}

const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((node) => node.textContent ?? "");
const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

function openMenuEntry(label: string): void {
  click(one(".side-panel-menu-button"));
  const entry = [...document.querySelectorAll(".side-panel-menu-item")].find((item) => item.textContent === label);
  if (entry === undefined) throw new Error(`no menu entry ${label}`);
  click(entry);
}

function confirmButton(): HTMLButtonElement {
  return one<HTMLButtonElement>(".prompt-modal-actions button:last-child");
}

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const both = { onSendMessage: () => {}, onStartCall: () => {} };

describe("what the profile shows", () => {
  it.each<[string, Partial<UserProfileProps> & { user: User }, Record<string, unknown>]>([
    [
      "a plain person",
      { user: BOB, ...both },
      {
        avatar: "B",
        name: "Bob",
        badge: false,
        line: "@bob",
        status: "At the harbour",
        actions: ["Chat", "Call", "Video"],
        menu: true,
      },
    ],
    [
      "an official account: still Chat, but no calls and no menu",
      { user: NEWS, ...both },
      {
        name: "Harbour News",
        badge: true,
        line: "Official account · @news",
        status: null,
        actions: ["Chat"],
        menu: false,
      },
    ],
    [
      "a system account without a username",
      { user: SYSTEM, ...both },
      { badge: true, line: "Official account", actions: ["Chat"], menu: false },
    ],
    [
      "a bot the caller names, offered only calls: no action row at all",
      { user: HELPER, isBot: true, onStartCall: () => {} },
      { badge: true, line: "Official account", actions: null, menu: false },
    ],
    [
      "a record with nothing but an id",
      { user: BARE },
      { avatar: "?", name: "Unknown", badge: false, line: null, status: null, actions: null, menu: true },
    ],
  ])("%s", (_name, props, expected) => {
    mount(props);
    const shown: Record<string, unknown> = {
      avatar: text(".user-profile-avatar"),
      name: text(".user-profile-name span"),
      badge: document.querySelector(".user-profile-name .official-badge") !== null,
      line: text(".user-profile-username"),
      status: text(".user-profile-status"),
      actions: document.querySelector(".user-profile-actions") === null ? null : texts(".user-profile-action-label"),
      menu: document.querySelector(".side-panel-menu") !== null,
    };
    expect(shown).toMatchObject(expected);
  });

  it("shows the conversation's media section only with a channel", () => {
    const MediaBrowser = ({ channelId }: { channelId: string }) => <div className="fake-media">{channelId}</div>;
    mount({ user: BOB, channelId: "c-bob", mediaBrowser: MediaBrowser });
    expect(text(".user-profile-media .user-profile-media-title")).toBe("Media");
    expect(text(".user-profile-media .fake-media")).toBe("c-bob");
    cleanup();
    mount({ user: BOB, mediaBrowser: MediaBrowser });
    expect(document.querySelector(".user-profile-media")).toBeNull();
  });
});

describe("the two presentations", () => {
  it.each([
    ["embedded, narrow: a back button", { embedded: true, isNarrow: true }, true, false],
    ["embedded, wide: no back button", { embedded: true, isNarrow: false }, false, false],
    ["side panel", {}, false, true],
  ])("%s", (_name, props, back, panel) => {
    const { onClose } = mount({ user: BOB, ...props });
    expect(text(".profile-detail-title") ?? text(".side-panel-title")).toBe("Profile");
    expect(document.querySelector(".side-panel") !== null).toBe(panel);
    expect(document.querySelector(".profile-detail-header .back-button") !== null).toBe(back);
    if (back) {
      click(one(".back-button"));
      expect(onClose).toHaveBeenCalledTimes(1);
    }
  });

  it("closes the side panel with Escape, but a confirmation above it first", () => {
    const { onClose } = mount({ user: BOB, onStartCall: () => {} });
    click(one(".profile-call"));
    pressKey("Escape", document.body);
    expect(document.querySelector(".prompt-modal")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    pressKey("Escape", document.body);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("leaves Escape alone when embedded", () => {
    const { onClose } = mount({ user: BOB, embedded: true });
    pressKey("Escape", document.body);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("calling from the profile", () => {
  it.each([
    [".profile-call", "Call Bob?", "audio"],
    [".profile-video", "Start a video call with Bob?", "video"],
  ])("%s asks first and calls once confirmed", (button, message, kind) => {
    const onStartCall = vi.fn();
    mount({ user: BOB, onStartCall });
    click(one(button));
    expect(text(".confirm-modal-message")).toBe(message);
    expect(confirmButton().textContent).toBe("Call");
    expect(onStartCall).not.toHaveBeenCalled();
    click(confirmButton());
    expect(onStartCall).toHaveBeenCalledExactlyOnceWith("u-bob", kind, BOB);
    expect(document.querySelector(".prompt-modal")).toBeNull();
  });

  it("starts nothing when the confirmation is cancelled", () => {
    const onStartCall = vi.fn();
    mount({ user: BOB, onStartCall });
    click(one(".profile-call"));
    click(one(".prompt-modal-actions .cancel"));
    expect(onStartCall).not.toHaveBeenCalled();
  });
});

describe("the more menu", () => {
  it("offers Report only when there is a report dialog, and opens it for this person", () => {
    mount({ user: BOB });
    click(one(".side-panel-menu-button"));
    expect(texts(".side-panel-menu-item")).toEqual(["Block"]);
    cleanup();

    const ReportModal = (props: { targetType: string; targetId: string }) => (
      <div className="fake-report">{`${props.targetType}:${props.targetId}`}</div>
    );
    mount({ user: BOB, reportModal: ReportModal });
    openMenuEntry("Report");
    expect(document.querySelector(".side-panel-menu-list")).toBeNull();
    expect(text(".fake-report")).toBe("user:u-bob");
  });
});

describe("blocking from the profile", () => {
  function askAndConfirmBlock(): void {
    openMenuEntry("Block");
    expect(document.querySelector(".side-panel-menu-list")).toBeNull();
    expect(text(".confirm-modal-message")).toBe(
      "Block this user?\nYou won't receive their messages or calls, and they won't be told.",
    );
    expect(confirmButton().className).toBe("danger");
    click(confirmButton());
  }

  it("blocks the person and then hands over to the caller", async () => {
    const onBlocked = vi.fn();
    const { server } = mount({ user: BOB, onBlocked });
    askAndConfirmBlock();
    expect(server.blocks).toEqual([{ user_id: "u-bob" }]);
    expect(onBlocked).not.toHaveBeenCalled();
    server.answerBlock();
    await settle();
    expect(onBlocked).toHaveBeenCalledTimes(1);
  });

  it("logs a refusal and stays open without handing over", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const onBlocked = vi.fn();
    const { server } = mount({ user: BOB, onBlocked });
    askAndConfirmBlock();
    const refusal = new Error("refused");
    server.refuseBlock(refusal);
    await settle();
    expect(logged).toHaveBeenCalledWith("[UserProfile] block failed", refusal);
    expect(onBlocked).not.toHaveBeenCalled();
    expect(document.querySelector(".user-profile-body")).not.toBeNull();
  });

  it("answered after the profile was closed: only the contact list reloads", async () => {
    const onBlocked = vi.fn();
    const reloads = vi.fn();
    window.addEventListener(CONTACTS_CHANGED_EVENT, reloads);
    try {
      const { server, rendered } = mount({ user: BOB, onBlocked });
      askAndConfirmBlock();
      rendered.unmount();
      server.answerBlock();
      await settle();
      expect(onBlocked).not.toHaveBeenCalled();
      expect(reloads).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener(CONTACTS_CHANGED_EVENT, reloads);
    }
  });
});
