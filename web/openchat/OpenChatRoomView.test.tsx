// @vitest-environment happy-dom
/**
 * The room screen over a hand-set controller: sending, editing and replying
 * from the composer, what a closed DM still allows, where a message's
 * pictures may come from (bubble and viewer), the notices that end the
 * screen, the pinned bar and the pane's choice of screen.
 */
import type { ReactNode } from "react";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import type { OpenChatMessage } from "../server/featureRecords";
import { StorageClient } from "../server/storage";
import { fakeServices } from "../widgets/testing/fakeServices";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { OpenChatPane } from "./OpenChatPane";
import { OpenChatRoomScreen } from "./OpenChatRoomView";
import { fakeRoomController, ME_ID, member, message, type FakeRoomController } from "./testing/fakeRoomController";
import type { OpenChatRoomController, OpenChatSelection } from "./types";

const STORAGE = "http://127.0.0.1:8081";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => cleanup());

function withApp(ui: ReactNode) {
  const storage = new StorageClient();
  storage.initialize(STORAGE, { signSecret: "secret" });
  return <AppContextProvider value={createAppContext(fakeServices({}, { storage }))}>{ui}</AppContextProvider>;
}

interface Shown {
  ctl: FakeRoomController;
  selections: (OpenChatSelection | null)[];
  update(state: Partial<OpenChatRoomController>): void;
}

function show(state: Partial<OpenChatRoomController> = {}): Shown {
  const selections: (OpenChatSelection | null)[] = [];
  let ctl = fakeRoomController(state);
  const screen = () => withApp(<OpenChatRoomScreen ctl={ctl} onSelect={(s) => selections.push(s)} isNarrow={false} />);
  const rendered = render(screen());
  return {
    get ctl() {
      return ctl;
    },
    selections,
    update(next) {
      const calls = ctl.calls;
      ctl = Object.assign(fakeRoomController({ ...state, ...next }), { calls });
      rendered.rerender(screen());
    },
  };
}

async function settle(): Promise<void> {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

function typeDraft(text: string): void {
  const input = one<HTMLTextAreaElement>(".oc-input");
  act(() => {
    Reflect.set(HTMLTextAreaElement.prototype, "value", text, input);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function press(key: string, target: Element = one(".oc-input")): void {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

function rightClick(element: Element, x = 10, y = 10): void {
  act(() => {
    element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y }));
  });
}

const menuTexts = () => [...document.querySelectorAll(".oc-menu-entry")].map((entry) => entry.textContent);
const calledWith = (ctl: FakeRoomController, name: string) => ctl.calls.filter(([op]) => op === name);
const draft = () => one<HTMLTextAreaElement>(".oc-input").value;

function menuEntry(text: string): Element {
  const found = [...document.querySelectorAll(".oc-menu-entry")].find((entry) => entry.textContent === text);
  if (found === undefined) throw new Error(`no entry ${text}`);
  return found;
}

describe("the composer", () => {
  it("sends the trimmed text with Enter and ends the typing signal; a failed send puts it back", async () => {
    const view = show({ send: () => Promise.resolve(false) });
    typeDraft("  hello  ");
    expect(calledWith(view.ctl, "draftChanged").at(-1)).toEqual(["draftChanged", true]);
    press("Enter");
    expect(calledWith(view.ctl, "send")).toEqual([["send", "hello", undefined]]);
    expect(calledWith(view.ctl, "stopTyping")).toHaveLength(1);
    expect(draft()).toBe("");
    await settle();
    expect(draft()).toBe("  hello  ");
  });

  it("Shift+Enter does not send and the send button waits for text", () => {
    const view = show();
    expect(one<HTMLButtonElement>(".oc-send").disabled).toBe(true);
    typeDraft("   ");
    expect(one<HTMLButtonElement>(".oc-send").disabled).toBe(true);
    act(() => {
      one(".oc-input").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", shiftKey: true, bubbles: true }));
    });
    expect(calledWith(view.ctl, "send")).toEqual([]);
  });

  it("replies carry the quoted id and end after sending", () => {
    const quoted = message({ content: "question" });
    const view = show({ items: [quoted] });
    rightClick(one(`[data-id="${quoted.id}"] .oc-bubble`));
    click(menuEntry("Reply"));
    expect(one(".oc-reply-bar").textContent).toContain("Replying to Bob");
    typeDraft("answer");
    press("Enter");
    expect(calledWith(view.ctl, "send")).toEqual([["send", "answer", quoted.id]]);
    expect(document.querySelector(".oc-reply-bar")).toBeNull();
  });

  it.each<[string, string, unknown[][]]>([
    ["unchanged sends nothing", "mine", []],
    ["changed sends the edit", "mine, fixed", [["edit", "msg-edit", "mine, fixed"]]],
  ])("editing: %s", (_, typed, expected) => {
    const own = message({ id: "msg-edit", sender_id: ME_ID, content: "mine" });
    const view = show({ items: [own] });
    rightClick(one(`[data-id="msg-edit"] .oc-bubble`));
    click(menuEntry("Edit"));
    expect(draft()).toBe("mine");
    typeDraft(typed);
    press("Enter");
    expect(calledWith(view.ctl, "edit")).toEqual(expected);
    expect(calledWith(view.ctl, "send")).toEqual([]);
    expect(draft()).toBe("");
  });

  it("Escape ends an edit and empties the draft", () => {
    const own = message({ sender_id: ME_ID, content: "mine" });
    show({ items: [own] });
    rightClick(one(`[data-id="${own.id}"] .oc-bubble`));
    click(menuEntry("Edit"));
    press("Escape");
    expect(document.querySelector(".oc-reply-bar")).toBeNull();
    expect(draft()).toBe("");
  });
});

describe("a closed DM", () => {
  const reacted = message({
    reactions: [{ emoji: "👍", count: 1, user_ids: [ME_ID] }],
  });

  it("shows the ended bar instead of the composer, disables chips and offers no reply or edit", () => {
    const own = message({ sender_id: ME_ID, content: "mine" });
    show({ isDM: true, closed: true, room: null, items: [reacted, own] });
    expect(document.querySelector(".oc-composer")).toBeNull();
    expect(one(".oc-closed-bar").textContent).toBe("This DM has ended");
    const chip = one<HTMLButtonElement>(".oc-reaction");
    expect(chip.disabled).toBe(true);
    expect(chip.classList.contains("mine")).toBe(true);
    rightClick(one(`[data-id="${own.id}"] .oc-bubble`));
    expect(menuTexts()).toEqual(["Copy", "Delete"]);
    expect(document.querySelector(".oc-quick-reactions")).toBeNull();
  });

  it("an open room's chip reacts", () => {
    const view = show({ items: [reacted] });
    click(one(".oc-reaction"));
    expect(calledWith(view.ctl, "react")).toEqual([["react", reacted.id, "👍"]]);
  });

  it("the typing line shows only in a DM while the peer types", () => {
    const view = show({ isDM: true, items: [message()], peerTyping: true });
    expect(one(".oc-typing").textContent).toBe("Typing…");
    view.update({ peerTyping: false });
    expect(document.querySelector(".oc-typing")).toBeNull();
  });
});

describe("pictures are loaded only from the storage server", () => {
  const attachment = (original_url: string, index: number) => ({
    id: `att-${index}`,
    type: "image",
    mime_type: "image/jpeg",
    original_url,
    thumbnail_url: "",
    filename: "",
    size: 0,
  });
  const photos = (...urls: string[]): OpenChatMessage =>
    message({ type: urls.length > 1 ? "album" : "image", content: "", attachments: urls.map(attachment) });
  const imageSources = () => [...document.querySelectorAll("img")].map((image) => image.getAttribute("src") ?? "");

  it.each<[string, OpenChatMessage, string]>([
    [
      "a sticker on another server",
      message({ type: "sticker", metadata: { image_url: "http://127.0.0.1:8090/s.png" } }),
      "Sticker",
    ],
    ["a photo on another server", photos("https://elsewhere.example/a.jpg"), "Photo"],
  ])("%s shows its summary and loads nothing", (_, item, text) => {
    show({ items: [item] });
    expect(imageSources()).toEqual([]);
    expect(one(`[data-id="${item.id}"] .oc-bubble`).textContent).toBe(text);
  });

  it("a storage sticker is shown signed", () => {
    show({ items: [message({ type: "sticker", metadata: { image_url: "stickers/p/s.png" } })] });
    const [src] = imageSources();
    expect(new URL(src).origin).toBe(STORAGE);
    expect(new URL(src).searchParams.has("sig")).toBe(true);
  });

  it("an album mixing hosts shows only the storage photos, and the viewer opens them full screen", () => {
    const album = photos(
      "rooms/r/a.jpg",
      "https://elsewhere.example/b.jpg",
      "rooms/r/c.jpg",
      "rooms/r/d.jpg",
      "rooms/r/e.jpg",
    );
    show({ items: [album] });
    expect(one(".oc-photos").classList.contains("n4")).toBe(true);
    expect(imageSources().every((src) => src.startsWith(`${STORAGE}/`))).toBe(true);
    expect(imageSources()).toHaveLength(3);
    expect(one(".oc-photo-more").textContent).toBe("+1");
    click(document.querySelectorAll(".oc-photo")[0]);
    const viewer = one<HTMLImageElement>(".oc-viewer img");
    expect(viewer.getAttribute("src")?.startsWith(`${STORAGE}/`)).toBe(true);
    act(() => {
      one(".oc-viewer").dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(document.querySelector(".oc-viewer")).toBeNull();
  });
});

describe("notices and moderation", () => {
  it("a message hidden by the owner offers the owner to show it again", () => {
    const hidden = message({ moderated_by: "owner" });
    const view = show({ me: member({ role: "owner" }), items: [hidden] });
    expect(one(".oc-notice-row").textContent).toContain("Hidden by the room owner");
    click(one(".oc-notice-row .oc-link"));
    expect(calledWith(view.ctl, "unhide")).toEqual([["unhide", hidden.id]]);
  });

  it("a member sees the hidden notice without a link or a menu", () => {
    const hidden = message({ moderated_by: "owner" });
    show({ items: [hidden] });
    expect(document.querySelector(".oc-notice-row .oc-link")).toBeNull();
    rightClick(one(".oc-notice-row"));
    expect(document.querySelector(".oc-context-menu")).toBeNull();
  });

  it("the owner hides someone's message from the menu at once", () => {
    const other = message();
    const view = show({ me: member({ role: "owner" }), items: [other] });
    rightClick(one(`[data-id="${other.id}"] .oc-bubble`));
    click(menuEntry("Hide"));
    expect(calledWith(view.ctl, "hide")).toEqual([["hide", other.id]]);
    expect(document.querySelector(".oc-context-menu")).toBeNull();
  });

  it("a report already made shows the notice and opens no dialog", async () => {
    const other = message();
    const view = show({ items: [other], reportBlockedNotice: () => Promise.resolve("You've already reported this.") });
    rightClick(one(`[data-id="${other.id}"] .oc-bubble`));
    click(menuEntry("Report"));
    await settle();
    expect(calledWith(view.ctl, "reportBlockedNotice")).toEqual([["reportBlockedNotice", "m-bob", other.id]]);
    expect(one(".confirm-modal-message").textContent).toBe("You've already reported this.");
  });

  it("the removal notice clears the selection once acknowledged", () => {
    const view = show({ removedNotice: "You were removed from this room" });
    expect(one(".confirm-modal-message").textContent).toBe("You were removed from this room");
    click(one(".prompt-modal-actions button"));
    expect(view.selections).toEqual([null]);
  });

  it("an error notice clears the controller's error when closed", () => {
    const view = show({ errorText: "Couldn't send. Please try again" });
    click(one(".prompt-modal-actions button"));
    expect(calledWith(view.ctl, "clearError")).toHaveLength(1);
  });

  it("a gone room clears the selection", () => {
    expect(show({ gone: true }).selections).toEqual([null]);
  });

  it("a hand-over needed opens the room information on its hand-over page and clears the flag", async () => {
    const view = show({ me: member({ role: "owner" }), needsHandOver: true });
    await settle();
    expect(document.body.textContent).toContain("Before you leave, choose a member to become the new owner.");
    expect(calledWith(view.ctl, "clearNeedsHandOver").length).toBeGreaterThan(0);
  });
});

describe("photos from outside the composer", () => {
  const files = () => [
    new File(["x"], "a.jpg", { type: "image/jpeg" }),
    new File(["x"], "notes.pdf", { type: "application/pdf" }),
  ];

  function drop(target: Element, dropped: File[]): boolean {
    const transfer = { types: ["Files"], files: dropped } as unknown as DataTransfer;
    let accepted = false;
    act(() => {
      const over = new Event("dragover", { bubbles: true, cancelable: true });
      Object.assign(over, { dataTransfer: transfer });
      target.dispatchEvent(over);
      accepted = over.defaultPrevented;
      const event = new Event("drop", { bubbles: true, cancelable: true });
      Object.assign(event, { dataTransfer: transfer });
      target.dispatchEvent(event);
    });
    return accepted;
  }

  it("dropped images go to sendPhotos with the reply, which then ends; other files stay behind", () => {
    const quoted = message();
    const view = show({ items: [quoted] });
    rightClick(one(`[data-id="${quoted.id}"] .oc-bubble`));
    click(menuEntry("Reply"));
    expect(drop(one(".oc-room"), files())).toBe(true);
    const [[, sent, replyId]] = calledWith(view.ctl, "sendPhotos");
    expect((sent as File[]).map((file) => file.name)).toEqual(["a.jpg"]);
    expect(replyId).toBe(quoted.id);
    expect(document.querySelector(".oc-reply-bar")).toBeNull();
  });

  it("a closed room takes no drop", () => {
    const view = show({ closed: true });
    expect(drop(one(".oc-room"), files())).toBe(false);
    expect(calledWith(view.ctl, "sendPhotos")).toEqual([]);
  });

  it("a pending photo shows only its local previews and its progress", () => {
    const pending = message({
      id: "pending_1",
      sender_id: ME_ID,
      type: "album",
      content: "",
      pending: { previews: ["blob:http://localhost/1", "https://elsewhere.example/2.jpg"], progress: 0.5 },
    });
    show({ items: [pending] });
    expect([...document.querySelectorAll("img")].map((image) => image.getAttribute("src"))).toEqual([
      "blob:http://localhost/1",
    ]);
    expect(one<HTMLElement>(".oc-progress-bar").style.width).toBe("50%");
    rightClick(one(".oc-bubble"));
    expect(document.querySelector(".oc-context-menu")).toBeNull();
  });
});

describe("the room menu", () => {
  it.each<[string, "all" | "none", string, "all" | "none"]>([
    ["on", "all", "☑ Notifications", "none"],
    ["off", "none", "☐ Notifications", "all"],
  ])("notifications %s: the switch shows it and flips it", (_, current, shown, next) => {
    const view = show({ me: member({ notification: current }) });
    click(one('[aria-label="Room menu"]'));
    const entry = [...document.querySelectorAll(".oc-popup button")].find((button) => button.textContent === shown);
    expect(entry).toBeDefined();
    click(entry as Element);
    expect(calledWith(view.ctl, "setNotification")).toEqual([["setNotification", next]]);
  });

  it("leaving a DM asks first and clears the selection once left", async () => {
    const view = show({ isDM: true, room: null });
    click(one('[aria-label="Room menu"]'));
    expect([...document.querySelectorAll(".oc-popup button")].map((button) => button.textContent)).toEqual([
      "Leave DM",
    ]);
    click(one(".oc-popup button"));
    expect(one(".confirm-modal-message").textContent).toBe("The DM ends and can't be reopened.");
    click(one(".prompt-modal-actions button.danger"));
    await settle();
    expect(calledWith(view.ctl, "leave")).toHaveLength(1);
    expect(view.selections).toEqual([null]);
  });
});

it("the pinned bar steps through the pinned messages and jumps to each", () => {
  const first = message({ content: "first pin" });
  const second = message({ content: "second pin" });
  show({ items: [first, second], pinned: [first, second] });
  expect(one(".oc-pinned").textContent).toBe("Pinned 1/2first pin");
  click(one(".oc-pinned"));
  expect(one(`[data-id="${first.id}"]`).classList.contains("oc-flash")).toBe(true);
  expect(one(".oc-pinned").textContent).toBe("Pinned 2/2second pin");
  click(one(".oc-pinned"));
  expect(one(".oc-pinned").textContent).toBe("Pinned 1/2first pin");
});

describe("the pane", () => {
  it.each<[string, boolean, string | null]>([
    ["wide: a hint", false, "Choose a room to start chatting"],
    ["narrow: nothing", true, null],
  ])("without a selection, %s", (_, isNarrow, hint) => {
    const { container } = render(
      withApp(<OpenChatPane selection={null} onSelect={() => undefined} isNarrow={isNarrow} />),
    );
    expect(container.querySelector(".empty-chat p")?.textContent ?? null).toBe(hint);
  });
});
