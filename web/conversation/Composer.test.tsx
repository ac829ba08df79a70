// @vitest-environment happy-dom
// The composer as the user meets it: the keys that send, the busy state,
// the attach menu, the reply preview, drafts, the large editor, the voice
// clip's bar, typing frames and the notice where nobody can be written to.
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Channel, Message, User } from "../server/records";
import type { TypingFrame } from "../server/rpcCatalogue";
import { channel } from "../widgets/testing/channels";
import { cleanup, click, mouseDown, one, pressKey, render } from "../widgets/testing/render";
import { createChatViewStore, type ChatViewStore } from "./chatViewStore";
import { Composer, composerActionButton, type ComposerProps, type PickKind } from "./Composer";
import { composerDrafts } from "./composerDrafts";
import { noComposerMedia, type ComposerMedia } from "./composerMedia";
import { createSendBusyStore, type TextSendContext } from "./textSend";

const ME: User = { id: "me", nickname: "Myself" } as User;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => {
    resolve = res;
  });
  return { promise, resolve };
}

interface MountOptions {
  media?: Partial<ComposerMedia>;
  onScheduleSend?: ComposerProps["onScheduleSend"];
}

function mount(target: Channel = channel("group", { name: "Team" }), options: MountOptions = {}) {
  const busy = createSendBusyStore();
  const chatView: ChatViewStore = createChatViewStore();
  const sent: string[] = [];
  const replies: (string | undefined)[] = [];
  const frames: string[] = [];
  const answers: ReturnType<typeof deferred<unknown>>[] = [];
  const picks: PickKind[] = [];
  const textSend: TextSendContext = {
    realtime: {
      rpc: ((_method: string, params: { content: string; client_msg_id: string; reply_to_id?: string }) => {
        sent.push(params.content);
        replies.push(params.reply_to_id);
        const answer = deferred<unknown>();
        answers.push(answer);
        return answer.promise;
      }) as never,
    },
    user: ME,
    list: { openChannelId: () => target.id, editMessages: () => {} },
    pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
    saveMessage: () => Promise.resolve(),
    emitMessageSent: () => {},
    playSentSound: () => {},
    scrollToEnd: () => {},
  };
  const media: ComposerMedia = { ...noComposerMedia, ...options.media };
  const composer = (forChannel: Channel) => (
    <Composer
      key={forChannel.id}
      channel={forChannel}
      currentUser={ME}
      busy={busy}
      textSend={textSend}
      view={chatView}
      media={media}
      onScheduleSend={options.onScheduleSend}
      sendTypingFrame={(frame: TypingFrame) => frames.push(`${frame.type} ${frame.payload.channel_id}`)}
      onPick={(kind) => picks.push(kind)}
    />
  );
  const view = render(composer(target));
  return { view, busy, chatView, sent, replies, frames, answers, picks, composer };
}

const message = (fields: Partial<Message>): Message =>
  ({ id: "m-9", content: "", attachments: [], sender: { id: "u-ann", nickname: "Ann" }, ...fields }) as Message;

const field = () => one<HTMLTextAreaElement>("textarea.chat-textarea");
const sendButton = () => one<HTMLButtonElement>(".send-button");

function type(text: string): void {
  act(() => {
    Reflect.set(HTMLTextAreaElement.prototype, "value", text, field());
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function key(init: KeyboardEventInit): boolean {
  let defaultPrevented = false;
  act(() => {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    field().dispatchEvent(event);
    defaultPrevented = event.defaultPrevented;
  });
  return defaultPrevented;
}

const menuLabels = () => [...one(".attach-menu").querySelectorAll("button")].map((b) => b.textContent);

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
  // Drafts outlive a composer by design; each test starts without them.
  for (const id of ["c-1", "c-a", "c-b"]) composerDrafts.store(id, "");
  vi.restoreAllMocks();
});

describe("Composer", () => {
  it("Enter sends the trimmed text, empties the field and holds field and buttons while the send runs", async () => {
    const { sent, answers } = mount();
    expect(field().placeholder).toBe("Type a message");
    expect(sendButton().disabled).toBe(true);
    type("  hello  ");
    expect(sendButton().disabled).toBe(false);
    expect(key({ key: "Enter" })).toBe(true);
    expect(sent).toEqual(["hello"]);
    expect(field().value).toBe("");
    expect(field().disabled).toBe(true);
    expect(sendButton().disabled).toBe(true);
    expect(sendButton().textContent).toBe("...");
    expect(one<HTMLButtonElement>(".chat-input-row .attach-button").disabled).toBe(true);

    await act(async () => {
      answers[0]?.resolve({ id: "m-1", channel_id: "c-1", sender_id: ME.id, type: "text", content: "hello" });
      await Promise.resolve();
    });
    expect(field().disabled).toBe(false);
    expect(sendButton().textContent).not.toBe("...");
  });

  it.each<[string, KeyboardEventInit, (() => void) | null]>([
    ["Shift+Enter leaves the line break to the field", { key: "Enter", shiftKey: true }, null],
    ["Enter confirming an input method's composition", { key: "Enter", isComposing: true }, null],
    [
      "Enter while a composition is open",
      { key: "Enter" },
      () => field().dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true })),
    ],
  ])("%s sends nothing", (_name, init, before) => {
    const { sent } = mount();
    type("한글");
    if (before !== null) act(before);
    expect(key(init)).toBe(false);
    expect(sent).toEqual([]);
    expect(field().value).toBe("한글");
  });

  it("the send button sends; blank text sends nothing", () => {
    const { sent } = mount();
    type("   ");
    key({ key: "Enter" });
    expect(sent).toEqual([]);
    type("by button");
    click(sendButton());
    expect(sent).toEqual(["by button"]);
  });

  it("the attach menu offers Photo, File, Poll and Checklist, hands the choice on, and closes on a press outside", () => {
    const { picks } = mount();
    const plus = one<HTMLButtonElement>(".chat-input-row .attach-button");
    expect(plus.textContent).toBe("+");
    click(plus);
    expect(menuLabels()).toEqual(["Photo", "File", "Poll", "Checklist"]);
    click(one(".attach-menu button:first-child"));
    expect(picks).toEqual(["photo"]);
    expect(document.querySelector(".attach-menu")).toBeNull();

    click(plus);
    mouseDown(field());
    expect(document.querySelector(".attach-menu")).toBeNull();
  });

  it.each([
    [
      "a bot channel",
      channel("group", { settings: { bot: true } }),
      "This is an automated account. You can't reply in this chat.",
    ],
    [
      "a direct channel whose peer is deleted",
      channel("direct", { peer_status: "deleted" }),
      "This account has been deleted, so you can't send messages.",
    ],
  ])("%s shows only the notice", (_name, target, notice) => {
    mount(target);
    expect(one(".chat-input-area .chat-input-notice").textContent).toBe(notice);
    expect(document.querySelector(".chat-textarea")).toBeNull();
  });
  it("the attach menu adds Camera and Schedule send when offered; Schedule hands over the text and a clear", () => {
    const opened: string[] = [];
    let clear = () => {};
    mount(undefined, {
      media: { hasCamera: true, openCamera: () => opened.push("camera") },
      onScheduleSend: (text, clearComposer) => {
        opened.push(`schedule ${text}`);
        clear = clearComposer;
      },
    });
    type("later, please");
    click(one(".attach-button"));
    expect(menuLabels()).toEqual(["Photo", "Camera", "File", "Poll", "Checklist", "Schedule send"]);
    click(one(".attach-camera"));
    click(one(".attach-button"));
    click(one(".attach-schedule"));
    expect(opened).toEqual(["camera", "schedule later, please"]);
    expect(field().value).toBe("later, please");
    act(() => clear());
    expect(field().value).toBe("");
  });

  it.each<[string, boolean, Partial<ComposerMedia>, boolean, ReturnType<typeof composerActionButton>]>([
    ["text", true, { hasMicrophone: true }, false, "send"],
    ["text with a reply target", true, { hasMicrophone: true }, true, "send"],
    ["no text, a microphone", false, { hasMicrophone: true }, false, "mic"],
    ["no text, no microphone", false, {}, false, "disabled-send"],
    ["no text, recording", false, { hasMicrophone: true, recording: true }, false, "disabled-send"],
    ["no text, a reply target", false, { hasMicrophone: true }, true, "disabled-send"],
  ])("action button: %s -> %s", (_name, hasText, media, replying, button) => {
    const target = replying ? message({}) : null;
    expect(composerActionButton(hasText, { ...noComposerMedia, ...media }, target)).toBe(button);
  });

  it("the reply preview shows the target, a send carries and clears it, and the microphone waits meanwhile", async () => {
    const started: string[] = [];
    const { chatView, sent, replies, answers } = mount(undefined, {
      media: { hasMicrophone: true, startVoiceRecording: () => started.push("mic") },
    });
    click(one(".mic-button"));
    expect(started).toEqual(["mic"]);

    act(() => chatView.update({ replyTarget: message({ content: "Lunch?" }) }));
    expect(one(".input-reply-preview .input-reply-sender").textContent).toBe("Ann");
    expect(one(".input-reply-preview .input-reply-content").textContent).toBe("Lunch?");
    expect(document.querySelector(".mic-button")).toBeNull();
    expect(sendButton().disabled).toBe(true);

    type("Sure");
    key({ key: "Enter" });
    expect(sent).toEqual(["Sure"]);
    expect(replies).toEqual(["m-9"]);
    expect(chatView.get().replyTarget).toBeNull();
    expect(document.querySelector(".input-reply-preview")).toBeNull();
    await act(async () => {
      answers[0]?.resolve({ id: "m-10", channel_id: "c-1", sender_id: ME.id, type: "text", content: "Sure" });
      await Promise.resolve();
    });
    expect(one(".mic-button")).not.toBeNull();
  });

  it.each([
    [
      "a photo without text",
      message({ attachments: [{ original_url: "p.jpg" }] as Message["attachments"] }),
      "Deleted user",
      "Photo",
    ],
    ["a message of a deleted sender", message({ sender: null, content: "" }), "Deleted user", "Message"],
  ])("the reply preview of %s", (_name, target, sender, content) => {
    const { chatView } = mount();
    act(() => chatView.update({ replyTarget: { ...target, sender: null } }));
    expect(one(".input-reply-sender").textContent).toBe(sender);
    expect(one(".input-reply-content").textContent).toBe(content);
    click(one(".input-reply-close"));
    expect(chatView.get().replyTarget).toBeNull();
  });

  it("a draft stays with its channel across switches; an emptied one is gone", () => {
    const a = channel("group", { id: "c-a" });
    const b = channel("group", { id: "c-b" });
    const { view, composer } = mount(a);
    type("hi");
    view.rerender(composer(b));
    expect(field().value).toBe("");
    type("for b");
    view.rerender(composer(a));
    expect(field().value).toBe("hi");
    type("");
    view.rerender(composer(b));
    expect(field().value).toBe("for b");
    view.unmount();
    expect([composerDrafts.load("c-a"), composerDrafts.load("c-b")]).toEqual(["", "for b"]);
  });

  it("typing frames: a start on the first key, a stop on the send and on leaving the channel", () => {
    const { view, frames } = mount(channel("group", { id: "c-a" }));
    type("h");
    type("hi");
    key({ key: "Enter" });
    expect(frames).toEqual(["typing.start c-a", "typing.stop c-a"]);
    type("again");
    view.unmount();
    expect(frames.slice(2)).toEqual(["typing.start c-a", "typing.stop c-a"]);
  });

  it("selection mode hides the composer; a focus request focuses the field", () => {
    const { chatView } = mount();
    act(() => chatView.update({ selectionMode: true }));
    expect(one(".chat-input-area").hidden).toBe(true);
    act(() => chatView.update({ selectionMode: false, composerFocusRequest: 1 }));
    expect(one(".chat-input-area").hidden).toBe(false);
    expect(document.activeElement).toBe(field());
  });

  it("the recording bar replaces the row and counts whole seconds", () => {
    const calls: string[] = [];
    mount(undefined, {
      media: {
        hasMicrophone: true,
        recording: true,
        recordedSeconds: 3.7,
        finishVoiceRecording: () => calls.push("finish"),
        cancelVoiceRecording: () => calls.push("cancel"),
      },
    });
    expect(one(".recording-bar .recording-time").textContent).toBe("3s");
    expect(one(".chat-input-row").hidden).toBe(true);
    click(one(".recording-bar .recording-send"));
    click(one(".recording-bar .recording-cancel"));
    expect(calls).toEqual(["finish", "cancel"]);
  });

  it("from two lines on the side column widens and offers the large editor, which Ctrl+E opens too", () => {
    // No layout here: each line is 20 px tall, without padding.
    vi.spyOn(HTMLTextAreaElement.prototype, "scrollHeight", "get").mockImplementation(function (
      this: HTMLTextAreaElement,
    ) {
      return this.value.split("\n").length * 20;
    });
    vi.spyOn(window, "getComputedStyle").mockReturnValue({
      lineHeight: "20px",
      fontSize: "14px",
      paddingTop: "0px",
      paddingBottom: "0px",
    } as CSSStyleDeclaration);
    mount();
    type("one line");
    expect(document.querySelector(".input-expand-btn")).toBeNull();
    type("first\nsecond");
    expect(one(".input-side-col").classList.contains("two")).toBe(true);
    expect(one(".input-expand-btn").title).toBe("Expand editor (Ctrl+E)");

    click(one(".input-expand-btn"));
    const editor = () => one<HTMLTextAreaElement>(".large-text-editor textarea");
    expect(editor().value).toBe("first\nsecond");
    expect(document.activeElement).toBe(editor());
    pressKey("Escape");
    expect(document.querySelector(".large-text-editor")).toBeNull();
    expect(field().value).toBe("first\nsecond");

    expect(key({ key: "e", ctrlKey: true })).toBe(true);
    act(() => {
      Reflect.set(HTMLTextAreaElement.prototype, "value", "rewritten", editor());
      editor().dispatchEvent(new Event("input", { bubbles: true }));
    });
    click(one(".large-text-editor-done"));
    expect(document.querySelector(".large-text-editor")).toBeNull();
    expect(field().value).toBe("rewritten");
  });

  it("the large editor's Clear all empties its text and is disabled while empty", () => {
    mount();
    type("some");
    key({ key: "E", metaKey: true });
    const clearAll = one<HTMLButtonElement>(".large-text-editor-clear");
    click(clearAll);
    expect(one<HTMLTextAreaElement>(".large-text-editor textarea").value).toBe("");
    expect(clearAll.disabled).toBe(true);
    click(one(".large-text-editor .modal-close"));
    expect(field().value).toBe("some");
  });
});
