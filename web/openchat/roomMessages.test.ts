import { describe, expect, it } from "vitest";
import {
  applyNewestPage,
  applyOlderPage,
  mergeMessage,
  oldestStoredId,
  readMessagePage,
  resyncWithNewest,
  settlePhotoSend,
  type OpenChatMessagePage,
} from "./roomMessages";
import { chatMessage, idsOf, placeholderMessage } from "./testing/roomFixtures";

/** A page oldest first, as the controller holds it. */
function page(ids: string[], reachedStart = false): OpenChatMessagePage {
  return { messages: ids.map((id) => chatMessage(id)), blockedIds: [], reachedStart };
}

const list = (...ids: string[]) =>
  ids.map((id) => (id.startsWith("pending") ? placeholderMessage(id) : chatMessage(id)));

describe("merging by id", () => {
  it.each([
    {
      case: "a new message goes before the placeholders",
      items: ["a", "pending_1"],
      merged: "b",
      order: ["a", "b", "pending_1"],
      added: true,
    },
    {
      case: "a loaded message is replaced in place",
      items: ["a", "b", "c"],
      merged: "b",
      order: ["a", "b", "c"],
      added: false,
    },
    { case: "into an empty list", items: [], merged: "a", order: ["a"], added: true },
  ])("$case", ({ items, merged, order, added }) => {
    const result = mergeMessage(list(...items), chatMessage(merged, { content: "new" }));
    expect(idsOf(result.items)).toEqual(order);
    expect(result.added).toBe(added);
    expect(result.items.find((item) => item.id === merged)?.content).toBe("new");
  });

  it("makes one item of the own push and the send's answer that follows it", () => {
    const pushed = mergeMessage(list("a"), chatMessage("mine"));
    const answered = mergeMessage(pushed.items, chatMessage("mine"));
    expect(idsOf(answered.items)).toEqual(["a", "mine"]);
    expect([pushed.added, answered.added]).toEqual([true, false]);
  });
});

describe("reading a page", () => {
  it("turns the newest-first answer oldest first and marks the blocked senders", () => {
    const read = readMessagePage({
      messages: [chatMessage("3", { sender_id: "m-bad" }), chatMessage("2"), { content: "no id" }, chatMessage("1")],
      blocked_member_ids: ["m-bad"],
      reached_start: true,
    });
    expect(idsOf(read.messages)).toEqual(["1", "2", "3"]);
    expect(read.messages.map((message) => message.blocked_sender === true)).toEqual([false, false, true]);
    expect(read.reachedStart).toBe(true);
  });

  it.each([
    { raw: { reached_start: "true" }, reachedStart: false },
    { raw: {}, reachedStart: false },
    { raw: null, reachedStart: false },
  ])("counts only reached_start true: $raw", ({ raw, reachedStart }) => {
    const read = readMessagePage(raw);
    expect(read).toEqual({ messages: [], blockedIds: [], reachedStart });
  });
});

describe("paging", () => {
  it("lets the newest page replace the stored messages and keeps the placeholders at the end", () => {
    const result = applyNewestPage(list("old", "pending_1"), page(["x", "y"], true));
    expect(idsOf(result.items)).toEqual(["x", "y", "pending_1"]);
    expect(result.reachedStart).toBe(true);
  });

  it("puts an older page in front without the messages already loaded", () => {
    const result = applyOlderPage(list("c", "d", "pending_1"), page(["a", "b", "c"]), false);
    expect(idsOf(result.items)).toEqual(["a", "b", "c", "d", "pending_1"]);
  });

  it.each([
    { case: "the server says the start is reached", ids: ["a"], serverSays: true, reachedStart: true },
    { case: "an empty older page", ids: [], serverSays: false, reachedStart: true },
    { case: "a full page without the flag", ids: ["a"], serverSays: false, reachedStart: false },
  ])("reaches the start: $case", ({ ids, serverSays, reachedStart }) => {
    expect(applyOlderPage(list("b"), page(ids, serverSays), false).reachedStart).toBe(reachedStart);
  });

  it("names the oldest stored message as the cursor, never a placeholder", () => {
    expect(oldestStoredId(list("a", "b", "pending_1"))).toBe("a");
    expect(oldestStoredId(list("pending_1"))).toBeNull();
  });
});

describe("the resync when the window comes back", () => {
  it("replaces the list on a gap and takes the page's start flag, so the messages in between can be paged back", () => {
    // The whole room was loaded; then 80 messages arrived while away.
    const result = resyncWithNewest(list("1", "2", "pending_1"), page(["90", "91"], false), true);
    expect(result).not.toBeNull();
    expect(idsOf(result?.items ?? [])).toEqual(["90", "91", "pending_1"]);
    expect(result?.reachedStart).toBe(false);
    expect(result?.replaced).toBe(true);
  });

  it("without a gap refreshes the loaded copies, appends the new ones and keeps the start flag", () => {
    const fetched: OpenChatMessagePage = {
      messages: [chatMessage("2", { content: "edited" }), chatMessage("3")],
      blockedIds: [],
      reachedStart: false,
    };
    const result = resyncWithNewest(list("1", "2", "pending_1"), fetched, true);
    expect(idsOf(result?.items ?? [])).toEqual(["1", "2", "3", "pending_1"]);
    expect(result?.items[1].content).toBe("edited");
    expect(result?.reachedStart).toBe(true);
    expect(result?.replaced).toBe(false);
  });

  it("changes nothing on an empty page", () => {
    expect(resyncWithNewest(list("1"), page([]), true)).toBeNull();
  });
});

describe("settling a photo send", () => {
  it.each([
    {
      case: "its push came first",
      items: ["a", "photo", "pending_1", "pending_2"],
      order: ["a", "photo", "pending_2"],
    },
    { case: "no push yet", items: ["a", "pending_1", "pending_2"], order: ["a", "photo", "pending_2"] },
  ])("drops the placeholder and shows the stored message once: $case", ({ items, order }) => {
    expect(idsOf(settlePhotoSend(list(...items), "pending_1", chatMessage("photo")))).toEqual(order);
  });
});
