// @vitest-environment happy-dom
/**
 * What the rows draw: content chosen by the table (text as text, files by
 * name, unknown types plainly and logged, pending cards by state), the
 * reply quote's jump, the failed text's retry, reactions, and the list's
 * separators and system lines.
 */
import { afterEach, beforeAll, describe, expect, it, vi, type Mock } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Attachment, User } from "../server/records";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { consumeSentReaction } from "../content";
import { MessageRow, type RowCallbacks } from "./MessageRow";
import { MessageRows } from "./MessageRows";
import { rowsFacts, type PendingInfo, type RowContext, type RowItem } from "./messageRows";

const ME = "u-me";
const bob = { id: "u-bob", nickname: "Bob", avatar_url: null, official: false } as User;

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

let seq = 0;
function msg(extra: Partial<RowItem> = {}): RowItem {
  seq += 1;
  return {
    id: `m${seq}`,
    channel_id: "c1",
    sender_id: bob.id,
    sender: bob,
    type: "text",
    content: "hello",
    attachments: [],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: new Date(2025, 2, 14, 10, seq).toISOString(),
    ...extra,
  };
}

const context: RowContext = {
  userId: ME,
  otherMemberCount: 1,
  readMarks: new Map(),
  pinnedIds: new Set(),
  starredIds: new Set(),
};

type SpiedCallbacks = Exclude<keyof RowCallbacks, "content" | "members">;
type Spies = { [K in SpiedCallbacks]-?: Mock<NonNullable<RowCallbacks[K]>> };

function callbacks(): Spies {
  return {
    jumpToMessage: vi.fn<RowCallbacks["jumpToMessage"]>(),
    applyReaction: vi.fn<RowCallbacks["applyReaction"]>(),
    openProfile: vi.fn<RowCallbacks["openProfile"]>(),
    openFullTextWindow: vi.fn<RowCallbacks["openFullTextWindow"]>(),
    openGallery: vi.fn<NonNullable<RowCallbacks["openGallery"]>>(),
    retryPendingSend: vi.fn<RowCallbacks["retryPendingSend"]>(),
    cancelPendingSend: vi.fn<RowCallbacks["cancelPendingSend"]>(),
    onContextMenu: vi.fn<NonNullable<RowCallbacks["onContextMenu"]>>(),
    onJoinMeeting: vi.fn<NonNullable<RowCallbacks["onJoinMeeting"]>>(),
    openFileInfo: vi.fn<NonNullable<RowCallbacks["openFileInfo"]>>(),
    setReactionPickerFor: vi.fn<NonNullable<RowCallbacks["setReactionPickerFor"]>>(),
  };
}

interface ShowOptions {
  channelType?: string;
  botChannel?: boolean;
  selectedIds?: ReadonlySet<string>;
  onToggleSelect?: (message: RowItem) => void;
}

function show(items: RowItem[], handlers = callbacks(), extra: ShowOptions = {}) {
  const rendered = render(
    <MessageRows
      items={items}
      context={context}
      channelType={extra.channelType ?? "group"}
      botChannel={extra.botChannel ?? false}
      callbacks={handlers}
      selectedIds={extra.selectedIds}
      onToggleSelect={extra.onToggleSelect}
    />,
  );
  return { container: rendered.container, handlers };
}

const file = (filename: string): Attachment => ({
  id: filename,
  type: "file",
  mime_type: "application/pdf",
  original_url: `files/${filename}`,
  thumbnail_url: "",
  filename,
  size: 10,
});

describe("content", () => {
  it("server text is text, never markup", () => {
    const { container } = show([msg({ content: '<img src=x onerror="alert(1)"><b>bold</b>' })]);
    const text = one(".message-text--clamped", container);
    expect(text.textContent).toBe('<img src=x onerror="alert(1)"><b>bold</b>');
    expect(text.querySelector("img, b")).toBeNull();
  });

  it.each<[string, Partial<RowItem>, string, string[]]>([
    [
      "a file message: its names",
      { type: "file", content: "", attachments: [file("a.pdf"), file("")] },
      ".message-attachments",
      ["a.pdf", "File"],
    ],
    [
      "an image with a caption: attachments then the caption in a media card",
      { type: "image", content: "look", attachments: [file("p.jpg")] },
      ".media-card",
      ["p.jpg", "look"],
    ],
  ])("%s", (_, extra, selector, texts) => {
    const { container } = show([msg(extra)]);
    const parts = one(selector, container).querySelectorAll(".attachment-file-name, .media-caption");
    expect([...parts].map((part) => part.textContent)).toEqual(texts);
  });

  it.each<[string, Partial<RowItem>, string, string]>([
    ["a poll without metadata: no bubble, only the sender", { type: "poll", content: "Lunch?" }, ".message", "Bob"],
  ])("%s", (_, extra, selector, text) => {
    const { container } = show([msg(extra)]);
    expect(one(selector, container).textContent).toBe(text);
  });

  it("an unknown type is shown plainly and logged once per type", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { container } = show([msg({ type: "hologram", content: "" }), msg({ type: "hologram", content: "x" })]);
    expect([...container.querySelectorAll(".message-text")].map((e) => e.textContent)).toEqual(["Message", "x"]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][1])).toBe("hologram");
  });
});

describe("pending file cards", () => {
  const pendingFile = (status: PendingInfo["status"], uploadProgress = 0) =>
    msg({
      id: "pending_x",
      sender_id: ME,
      type: "file",
      content: "report.pdf",
      pending: { clientMsgId: "x", status, uploadProgress },
    });

  it.each<[PendingInfo["status"], number, string, string[]]>([
    ["uploading", 0.42, "42%", [".pending-file-ring"]],
    ["sending", 1, "Preparing…", [".pending-file-spinner"]],
    ["failed", 0, "Failed", [".pending-file-retry", ".pending-file-cancel"]],
  ])("%s at %s: %s", (status, progress, line, parts) => {
    const { container } = show([pendingFile(status, progress)]);
    expect(one(".pending-file-name", container).textContent).toBe("report.pdf");
    expect(one(".pending-file-status", container).textContent).toBe(line);
    for (const part of parts) one(part, container);
    expect(one(".message-time-side", container).childElementCount).toBe(0);
  });

  it.each([
    ["uploading", ".pending-file-ring", "cancelPendingSend"],
    ["failed", ".pending-file-retry", "retryPendingSend"],
    ["failed", ".pending-file-cancel", "cancelPendingSend"],
  ] as const)("%s: %s calls %s", (status, button, callback) => {
    const { container, handlers } = show([pendingFile(status)]);
    click(one(button, container));
    expect(handlers[callback]).toHaveBeenCalledTimes(1);
  });
});

describe("row parts", () => {
  it("a reply quote names the quoted sender and text and jumps to it", () => {
    const quoted = msg({ id: "q1", content: "original" });
    const { container, handlers } = show([msg({ reply_to_id: "q1", reply_to: quoted })]);
    const quote = one<HTMLButtonElement>(".message-reply-quote", container);
    expect(quote.textContent).toBe("Boboriginal");
    expect(quote.title).toBe("Jump to original message");
    click(quote);
    expect(handlers.jumpToMessage).toHaveBeenCalledWith("q1");
  });

  it("a failed text offers a retry in its time column", () => {
    const failed = msg({ sender_id: ME, pending: { clientMsgId: "y", status: "failed", uploadProgress: 0 } });
    const { container, handlers } = show([failed]);
    const retry = one<HTMLButtonElement>(".message-failed", container);
    expect(retry.textContent).toBe("⚠️ Retry");
    click(retry);
    expect(handlers.retryPendingSend).toHaveBeenCalledWith(failed);
  });

  it.each([
    [false, 1],
    [true, 0],
  ])("reactions in a bot chat %s: chips shown, clicks reach applyReaction %i times", (botChannel, calls) => {
    const reactions = [
      { emoji: "👍", count: 2, user_ids: [ME, "u-bob"] },
      { emoji: "🎉", count: 0, user_ids: [] },
      { emoji: "😂", count: 1, user_ids: ["u-bob"] },
    ];
    const { container, handlers } = show([msg({ reactions })], callbacks(), { botChannel });
    const chips = [...container.querySelectorAll<HTMLButtonElement>(".reaction-chip")];
    const shown = (chip: HTMLElement) =>
      chip.querySelector("img")?.alt ?? chip.querySelector(".reaction-emoji")?.textContent;
    expect(
      chips.map((chip) => [
        shown(chip),
        chip.querySelector(".reaction-chip-count")?.textContent,
        chip.classList.contains("mine"),
      ]),
    ).toEqual([
      ["👍", "2", true],
      ["😂", undefined, false],
    ]);
    click(chips[0]);
    expect(handlers.applyReaction).toHaveBeenCalledTimes(calls);
  });

  it("a list of count-0 reactions shows no chip row", () => {
    const { container } = show([msg({ reactions: [{ emoji: "👍", count: 0, user_ids: [] }] })]);
    expect(container.querySelector(".reaction-chips")).toBeNull();
  });

  it("the sender line shows in group chats only; the avatar only at a run's start", () => {
    const items = [msg(), msg(), msg({ sender_id: ME, sender: null })];
    const group = show(items).container;
    expect(group.querySelectorAll(".message-sender")).toHaveLength(2);
    expect(group.querySelectorAll(".message-avatar")).toHaveLength(1);
    expect(group.querySelectorAll(".message-avatar-spacer")).toHaveLength(1);
    expect(one(".message-avatar", group).textContent).toBe("B");
    cleanup();
    expect(show(items, callbacks(), { channelType: "direct" }).container.querySelector(".message-sender")).toBeNull();
  });

  it("the list puts a separator per day, system lines on their own, and the end marker last", () => {
    const { container } = show([
      msg({ created_at: new Date(2025, 2, 13, 22).toISOString() }),
      msg({ type: "system", content: "Bob joined", created_at: new Date(2025, 2, 14, 9).toISOString() }),
      msg({ created_at: new Date(2025, 2, 14, 9, 1).toISOString() }),
    ]);
    const classes = [...container.children].map((element) => element.className);
    expect(classes).toEqual([
      "chat-date-separator",
      "message-row other",
      "chat-date-separator",
      "message system",
      "message-row other",
      "chat-messages-end",
    ]);
    expect(one(".message.system", container).textContent).toBe("Bob joined");
  });

  it("in selection mode stored rows toggle and show their box; items being sent do neither", () => {
    const toggle = vi.fn<(message: RowItem) => void>();
    const long = msg({ id: "long" });
    const sending = msg({ sender_id: ME, pending: { clientMsgId: "z", status: "sending", uploadProgress: 0 } });
    const { container } = show([long, sending], callbacks(), {
      selectedIds: new Set(["long"]),
      onToggleSelect: toggle,
    });
    expect(one("#msg-long", container).className).toBe("message-row other selectable selected");
    expect(one("#msg-long .select-checkbox.checked", container).textContent).toBe("✓");
    expect(one(`#msg-${sending.id}`, container).className).toBe("message-row mine");
    click(one(`#msg-${sending.id}`, container));
    click(one("#msg-long", container));
    expect(toggle.mock.calls).toEqual([[long]]);
  });

  it.each([
    [false, 1],
    [true, 0],
  ])(
    "a text taller than its box offers View full; in selection mode %s it opens the window %i times",
    (selecting, calls) => {
      // The test document lays nothing out: give every block more content than box.
      vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockReturnValue(500);
      vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(100);
      const long = msg({ content: "long text" });
      const { container, handlers } = show([long], callbacks(), selecting ? { selectedIds: new Set() } : {});
      const more = one<HTMLButtonElement>(".message-text-more", container);
      expect(more.textContent).toBe("View full");
      click(more);
      expect(handlers.openFullTextWindow).toHaveBeenCalledTimes(calls);
      if (calls > 0) expect(handlers.openFullTextWindow).toHaveBeenCalledWith("long text", long, "Message");
    },
  );

  it.each([
    { name: "a text", type: "text", clamped: true },
    { name: "a caption", type: "image", clamped: false },
    { name: "a system line", type: "system", clamped: false },
  ])("$name of megabytes is drawn from its beginning only; View full gets it whole", ({ type, clamped }) => {
    const content = `see you\n${"0123456789".repeat(500_000)}`;
    const huge = msg({
      type,
      content,
      attachments: type === "image" ? [{ ...file("p.jpg"), type: "image", mime_type: "image/jpeg" }] : [],
    });
    const { container, handlers } = show([huge]);
    const block = one(clamped ? ".message-text--clamped" : ".message-text", container);
    expect(block.textContent?.startsWith("see you\n0123")).toBe(true);
    expect(block.textContent?.length).toBeLessThan(20_000);
    if (!clamped) {
      expect(block.textContent?.endsWith("…")).toBe(true);
      return;
    }
    // Nothing is measured here: the button shows because the text was cut.
    click(one(".message-text-more", container));
    expect(handlers.openFullTextWindow).toHaveBeenCalledWith(content, huge, "Message");
  });

  it.each([
    { name: "a picture opens the gallery at it", type: "image", selecting: false, opened: [["p.jpg"]] },
    { name: "a video opens the gallery at it", type: "video", selecting: false, opened: [["p.jpg"]] },
    { name: "in selection mode a picture opens nothing", type: "image", selecting: true, opened: [] },
    { name: "a file is no gallery item", type: "file", selecting: false, opened: [] },
  ])("$name", ({ type, selecting, opened }) => {
    const media = { ...file("p.jpg"), type, mime_type: type === "file" ? "application/pdf" : `${type}/x` };
    const { container, handlers } = show(
      [msg({ type: type === "file" ? "file" : type, content: "", attachments: [media] })],
      callbacks(),
      selecting ? { selectedIds: new Set() } : {},
    );
    click(one(".attachment-image-link, .attachment-video, .attachment-file", container));
    expect(handlers.openGallery.mock.calls).toEqual(opened);
  });
});

describe("the quick-reaction trigger and picker", () => {
  function showRow(item: RowItem, { open = false, botChannel = false } = {}) {
    const handlers = callbacks();
    const { container } = render(
      <MessageRow
        item={item}
        facts={rowsFacts([item], context)[0]}
        currentUserId={ME}
        channelType="group"
        botChannel={botChannel}
        callbacks={handlers}
        reactionPickerOpen={open}
      />,
    );
    return { container, handlers };
  }

  it.each<[string, Partial<RowItem>, boolean, boolean]>([
    ["a stored message", {}, false, true],
    ["a call record", { type: "system", content: "", metadata: { call: {} } }, false, false],
    ["a message being sent", { pending: { clientMsgId: "x", status: "sending", uploadProgress: 0 } }, false, false],
    ["a bot chat", {}, true, false],
  ])("%s: trigger %s", (_, extra, botChannel, shown) => {
    const { container } = showRow(msg(extra), { botChannel });
    expect(container.querySelector(".reaction-trigger") !== null).toBe(shown);
  });

  it.each([
    [false, "m-open"],
    [true, null],
  ])("the trigger of a picker open=%s asks for %s", (open, asked) => {
    const item = msg({ id: "m-open" });
    const { container, handlers } = showRow(item, { open });
    click(one(".reaction-trigger", container));
    expect(handlers.setReactionPickerFor.mock.calls).toEqual([[asked]]);
  });

  it("the open picker offers the eight in order; a pick is marked, closes the picker and toggles", () => {
    const item = msg();
    const { container, handlers } = showRow(item, { open: true });
    const buttons = [...container.querySelectorAll<HTMLButtonElement>(".reaction-picker-emoji")];
    expect(buttons.map((button) => button.title)).toEqual(["❤️", "👍", "😍", "🥹", "🔥", "👏", "😂", "🫶"]);
    click(buttons[1]);
    expect(handlers.setReactionPickerFor.mock.calls).toEqual([[null]]);
    expect(handlers.applyReaction).toHaveBeenCalledWith(item, "👍");
    expect(consumeSentReaction("👍")).toBe(true);
  });
});
