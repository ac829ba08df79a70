// @vitest-environment happy-dom
// The composer as the user meets it: the keys that send, the busy state,
// the attach menu and the notice where nobody can be written to.
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Channel, User } from "../server/records";
import { channel } from "../widgets/testing/channels";
import { cleanup, click, mouseDown, one, render } from "../widgets/testing/render";
import { Composer, type PickKind } from "./Composer";
import { createSendBusyStore, type TextSendContext } from "./textSend";

const ME: User = { id: "me", nickname: "Myself" } as User;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => {
    resolve = res;
  });
  return { promise, resolve };
}

function mount(target: Channel = channel("group", { name: "Team" })) {
  const busy = createSendBusyStore();
  const sent: string[] = [];
  const answers: ReturnType<typeof deferred<unknown>>[] = [];
  const picks: PickKind[] = [];
  const textSend: TextSendContext = {
    realtime: {
      rpc: ((_method: string, params: { content: string; client_msg_id: string }) => {
        sent.push(params.content);
        const answer = deferred<unknown>();
        answers.push(answer);
        return answer.promise;
      }) as never,
    },
    user: ME,
    list: { openChannelId: () => target.id, editMessages: () => {} },
    saveMessage: () => Promise.resolve(),
    emitMessageSent: () => {},
    playSentSound: () => {},
    scrollToEnd: () => {},
  };
  const view = render(
    <Composer channel={target} currentUser={ME} busy={busy} textSend={textSend} onPick={(kind) => picks.push(kind)} />,
  );
  return { view, busy, sent, answers, picks };
}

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

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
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

  it("the attach menu offers Photo and File, hands the choice on, and closes on a press outside", () => {
    const { picks } = mount();
    const plus = one<HTMLButtonElement>(".chat-input-row .attach-button");
    expect(plus.textContent).toBe("+");
    click(plus);
    expect([...one(".attach-menu").querySelectorAll("button")].map((b) => b.textContent)).toEqual(["Photo", "File"]);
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
});
