// @vitest-environment happy-dom
// The attachments flow as the view mounts it: files chosen in the system
// chooser open the preview, its send starts the file message as a card of
// the one pending-send store, and a caption that no photo or video carries
// goes ahead by the text road.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Message, User } from "../server/records";
import { channel } from "../widgets/testing/channels";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { pendingSendStore } from "./pendingSends";
import { createSendBusyStore, type TextSendContext } from "./textSend";
import { useChatAttachments, type ChatAttachments } from "./useChatAttachments";

const ME: User = { id: "me", nickname: "Myself", can_send_original: true } as User;
const TEAM = channel("group", { id: "c-team", name: "Team" });

function mount(takeReplyTarget?: () => Message | null) {
  const rpcs: { method: string; params: Record<string, unknown> }[] = [];
  const textSend: TextSendContext = {
    realtime: {
      rpc: (method: string, params: Record<string, unknown>) => {
        rpcs.push({ method, params });
        return Promise.resolve({ id: `m-${rpcs.length}`, channel_id: params.channel_id, sender_id: ME.id });
      },
    },
    user: ME,
    list: { openChannelId: () => TEAM.id, editMessages: () => {} },
    pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
    saveMessage: () => Promise.resolve(),
    emitMessageSent: () => {},
    playSentSound: () => {},
    scrollToEnd: () => {},
  };
  const hook: { current: ChatAttachments | null } = { current: null };
  function Host() {
    const attachments = useChatAttachments({
      channel: TEAM,
      currentUser: ME,
      busy: createSendBusyStore(),
      textSend,
      scrollToEnd: () => {},
      enabled: true,
      takeReplyTarget,
    });
    hook.current = attachments;
    return <>{attachments.layer}</>;
  }
  render(<Host />);
  return { rpcs, hook };
}

function choose(files: File[]): void {
  const input = one<HTMLInputElement>("input.chat-file-input");
  act(() => {
    Object.defineProperty(input, "files", { configurable: true, value: files });
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

beforeAll(() => initTranslator("en"));
beforeEach(() => {
  for (const level of ["error", "warn", "info"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(async () => {
  cleanup();
  for (const item of pendingSendStore.pendingSendsForChannel(TEAM.id))
    pendingSendStore.removePendingSend(item.clientMsgId);
  await pendingSendStore.flushPersistence();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("useChatAttachments", () => {
  it("the File pick opens the chooser; chosen files open the preview, which can be cancelled", () => {
    const { hook } = mount();
    const input = one<HTMLInputElement>("input.chat-file-input");
    const opened = vi.spyOn(input, "click").mockImplementation(() => {});
    act(() => hook.current?.pick("file"));
    expect(opened).toHaveBeenCalledOnce();

    choose([new File(["%PDF"], "plan.pdf", { type: "application/pdf" })]);
    expect(input.value).toBe("");
    expect(one(".attach-preview-header h3").textContent).toBe("1 attachment(s)");
    click(one(".attach-preview-cancel"));
    expect(document.querySelector(".attach-preview")).toBeNull();
  });

  it("the preview's send closes it, sends the lone caption as a text and starts the file as the user's card", async () => {
    const { rpcs } = mount();
    vi.stubGlobal("fetch", () => Promise.resolve(new Response("", { status: 401 })));
    choose([new File(["%PDF"], "plan.pdf", { type: "application/pdf" })]);
    const caption = one<HTMLTextAreaElement>(".attach-preview-caption");
    act(() => {
      Reflect.set(HTMLTextAreaElement.prototype, "value", " see attached ", caption);
      caption.dispatchEvent(new Event("input", { bubbles: true }));
    });
    click(one(".attach-preview-send"));
    expect(document.querySelector(".attach-preview")).toBeNull();

    expect(rpcs.map((call) => [call.method, call.params.type, call.params.content])).toEqual([
      ["sendMessage", "text", "see attached"],
    ]);
    expect(typeof rpcs[0]?.params.client_msg_id).toBe("string");
    const [card] = pendingSendStore.pendingSendsForChannel(TEAM.id);
    expect(card).toMatchObject({
      senderId: ME.id,
      type: "file",
      sources: [{ name: "plan.pdf", mime: "application/pdf" }],
    });
    // The session is gone: the upload's 401 finds no token to refresh, and the card says so.
    await vi.waitFor(() =>
      expect(pendingSendStore.getPendingSend(card?.clientMsgId ?? "")).toMatchObject({
        status: "failed",
        error: "Your session has expired. Please sign in again.",
      }),
    );
  });
  it("files sent take the reply target (clearing it) at the send, not at the choice", () => {
    vi.stubGlobal("fetch", () => new Promise(() => {}));
    const targets: (Message | null)[] = [{ id: "m-9" } as Message];
    const taken: string[] = [];
    mount(() => {
      const target = targets.shift() ?? null;
      taken.push(target?.id ?? "none");
      return target;
    });
    choose([new File(["%PDF"], "plan.pdf", { type: "application/pdf" })]);
    expect(taken).toEqual([]);
    click(one(".attach-preview-send"));
    expect(taken).toEqual(["m-9"]);
    expect(pendingSendStore.pendingSendsForChannel(TEAM.id)).toHaveLength(1);
  });
});
