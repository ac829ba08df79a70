import { describe, expect, it } from "vitest";
import {
  addArrived,
  applyOlderPage,
  cachedIdsToPrune,
  closesGap,
  compareMessages,
  leavesGap,
  mergeFirstPage,
  mergeResync,
  mergeWithPending,
  pageAdvances,
  settleEchoes,
  droppedAsDeleted,
  type ListMessage,
} from "./messageList";
import { ids, msg, optimistic, range } from "./testing/messages";

describe("compareMessages", () => {
  it.each([
    ["earlier time first", msg(1), msg(2), -1],
    ["times read as times, not text", msg(1, { created_at: "2026-01-01T00:00:01+01:00" }), msg(2), -1],
    ["equal times by id", msg(5, { id: "b" }), msg(5, { id: "a" }), 1],
    ["the same message", msg(3), msg(3), 0],
  ])("%s", (_, a, b, sign) => {
    expect(Math.sign(compareMessages(a, b))).toBe(sign);
  });
});

describe("mergeFirstPage", () => {
  const sending = optimistic("x", 2);
  it.each<[string, ListMessage[], string[], ListMessage[], string[]]>([
    [
      "the server page replaces the cache page, optimistic items last",
      [msg(1), msg(2), sending, msg(3)],
      ["m0001", "m0002", "pending_x", "m0003"],
      [msg(2), msg(3), msg(4)],
      ["m0002", "m0003", "m0004", "pending_x"],
    ],
    [
      "a message pushed while the page was awaited stays, in order",
      [msg(1), msg(9)],
      ["m0001"],
      [msg(1), msg(5)],
      ["m0001", "m0005", "m0009"],
    ],
    [
      "an arrival the page also holds is listed once, as the page has it",
      [msg(1), msg(5, { content: "pushed" })],
      ["m0001"],
      [msg(1), msg(5)],
      ["m0001", "m0005"],
    ],
    [
      "a message listed before the request and missing from the page goes",
      [msg(1), msg(2)],
      ["m0001", "m0002"],
      [msg(1)],
      ["m0001"],
    ],
  ])("%s", (_, current, listedAtRequest, page, expected) => {
    expect(ids(mergeFirstPage(current, page, new Set(listedAtRequest)))).toEqual(expected);
  });
});

describe("mergeResync", () => {
  it.each<[string, ListMessage[], ListMessage[], string[]]>([
    [
      "new messages sort in among the listed ones, optimistic items last",
      [msg(1), msg(4), optimistic("x", 5)],
      [msg(2), msg(3), msg(4), msg(6)],
      ["m0001", "m0002", "m0003", "m0004", "m0006", "pending_x"],
    ],
    [
      "a listed message inside the fetched span that the server lacks is dropped",
      [msg(1), msg(2), msg(3), msg(4)],
      [msg(2), msg(4), msg(5)],
      ["m0001", "m0002", "m0004", "m0005"],
    ],
    [
      "listed messages older than the span stay",
      range(1, 3),
      [msg(7), msg(8)],
      ["m0001", "m0002", "m0003", "m0007", "m0008"],
    ],
  ])("%s", (_, current, fetched, expected) => {
    expect(ids(mergeResync(current, fetched))).toEqual(expected);
  });

  it("takes the server's version of a listed message", () => {
    const merged = mergeResync([msg(1), msg(2)], [msg(1), msg(2, { content: "edited" })]);
    expect(merged[1]?.content).toBe("edited");
  });

  it.each<[string, ListMessage[], ListMessage[], string[]]>([
    ["dropped inside the span", [msg(1), msg(2), msg(3), msg(4)], [msg(2), msg(4), msg(5)], ["m0003"]],
    ["older than the span: only unloaded", range(1, 3), [msg(7), msg(8)], []],
    ["optimistic items are never counted", [msg(1), optimistic("x", 2)], [msg(1), msg(3)], []],
  ])("names what it drops as deleted: %s", (_, current, fetched, dropped) => {
    expect(droppedAsDeleted(current, mergeResync(current, fetched), fetched)).toEqual(dropped);
  });
});

describe("a stored send that comes by a page", () => {
  const echo = msg(6, { client_msg_id: "x", sender_id: "me" });
  const blob = optimistic("x", 5, { localBlobUrl: "blob:preview" });
  it.each<[string, () => ListMessage[], string[]]>([
    ["resync", () => mergeResync([msg(1), blob, optimistic("y", 7)], [msg(1), echo]), ["m0001", "m0006", "pending_y"]],
    ["the newest page", () => mergeWithPending([msg(1), blob], [msg(1), echo]), ["m0001", "m0006"]],
    ["the first load", () => mergeFirstPage([blob], [msg(1), echo], new Set()), ["m0001", "m0006"]],
  ])("replaces its optimistic item in place: %s", (_, merge, expected) => {
    const merged = merge();
    expect(ids(merged)).toEqual(expected);
    expect(merged.find((item) => item.id === "m0006")).toMatchObject({ localBlobUrl: "blob:preview" });
  });

  it("takes the optimistic item's place, not its own", () => {
    const later = msg(3, { client_msg_id: "x" });
    expect(ids(settleEchoes([msg(1), later, msg(4), optimistic("x", 5)]))).toEqual(["m0001", "m0004", "m0003"]);
  });

  it("leaves a list without echoes as it is", () => {
    const listed = [msg(1), msg(2, { client_msg_id: "z" }), optimistic("x", 3)];
    expect(settleEchoes(listed)).toBe(listed);
  });
});

describe("the gap after a reconnect", () => {
  it.each([
    ["a full newest page that begins after the list", range(1, 10), range(60, 109), true],
    ["a newest page that overlaps the list", range(1, 10), range(10, 59), false],
    ["a short newest page (it is the whole history)", range(1, 10), range(20, 40), false],
    ["a list of optimistic items only", [optimistic("x", 1)], range(60, 109), false],
  ])("%s: %s", (_, current, page, gap) => {
    expect(leavesGap(current, page)).toBe(gap);
  });

  it.each([
    ["a short after page reaches the end", range(11, 20), true],
    ["a full after page that reaches the newest page", range(40, 89), true],
    ["a full after page short of the newest page", range(11, 60), false],
  ])("%s", (_, after, closed) => {
    expect(closesGap(after, range(70, 119))).toBe(closed);
  });
});

describe("addArrived: pushes and own sends", () => {
  const blob = optimistic("x", 3, { localBlobUrl: "blob:preview" });
  const echo = msg(4, { client_msg_id: "x", sender_id: "me" });
  it.each<[string, ListMessage[], ListMessage, boolean, string[]]>([
    ["a new message is appended", [msg(1)], msg(2), false, ["m0001", "m0002"]],
    ["a listed id is not appended twice", [msg(1), msg(2)], msg(2), false, ["m0001", "m0002"]],
    [
      "the echo replaces its optimistic item in place",
      [msg(1), blob, msg(2)],
      echo,
      false,
      ["m0001", "m0004", "m0002"],
    ],
    ["a second echo is ignored", [msg(1), echo, msg(2)], echo, false, ["m0001", "m0004", "m0002"]],
    ["an echo already listed removes the optimistic item", [echo, blob], echo, false, ["m0004"]],
    ["a jump window does not take a new message", [msg(1), msg(2)], msg(90), true, ["m0001", "m0002"]],
    ["a jump window still replaces an echo in place", [msg(1), blob], echo, true, ["m0001", "m0004"]],
  ])("%s", (_, current, arrived, hasNewer, expected) => {
    expect(ids(addArrived(current, arrived, hasNewer))).toEqual(expected);
  });

  it("keeps the optimistic item's local preview on the replacing message", () => {
    expect(addArrived([blob], echo, false)[0]).toMatchObject({ id: "m0004", localBlobUrl: "blob:preview" });
    expect(addArrived([blob], echo, false)[0]?.pending).toBeUndefined();
  });
});

describe("applyOlderPage", () => {
  const listed = range(50, 60);
  const cursor = msg(50);
  it.each([
    ["older messages are prepended in order", range(40, 49), "prepended", 21],
    ["a page reaching the cursor means the server ignored before", range(45, 50), "ignored", 11],
  ])("%s", (_, page, kind, length) => {
    const outcome = applyOlderPage(listed, page, cursor);
    expect(outcome.kind).toBe(kind);
    if (outcome.kind === "prepended") expect(outcome.messages).toHaveLength(length);
  });

  it.each<[string, ListMessage[], ListMessage[], string[]]>([
    ["a page out of order, with a message twice", range(5, 8), [msg(4), msg(2), msg(4), msg(3)], ids(range(2, 8))],
    [
      "a listed message in the page is not doubled",
      [msg(3), msg(6), msg(7)],
      [msg(1), msg(3), msg(2)],
      ["m0001", "m0002", "m0003", "m0006", "m0007"],
    ],
    [
      "optimistic items keep their place at the end",
      [msg(5), optimistic("x", 1)],
      [msg(2), msg(3)],
      ["m0002", "m0003", "m0005", "pending_x"],
    ],
  ])("merges in compareMessages order: %s", (_, current, page, expected) => {
    const outcome = applyOlderPage(current, page, msg(5));
    expect(outcome.kind === "prepended" ? ids(outcome.messages) : outcome.kind).toEqual(expected);
  });

  it("tells a page of known messages only", () => {
    expect(applyOlderPage(range(3, 9), [msg(3)], msg(4)).kind).toBe("known");
    expect([pageAdvances(range(3, 9), [msg(3)]), pageAdvances(range(3, 9), [msg(2), msg(3)])]).toEqual([false, true]);
    expect(pageAdvances(range(3, 9), [])).toBe(true);
  });
});

describe("cachedIdsToPrune", () => {
  it.each([
    ["cached messages from the page's oldest time that it lacks", range(1, 6), [msg(3), msg(5)], ["m0004", "m0006"]],
    ["nothing older than the page", range(1, 3), [msg(3)], []],
    ["nothing with an empty server page", range(1, 3), [], []],
    ["nothing when no page time is known", range(1, 3), [msg(9, { created_at: "" })], []],
  ])("%s", (_, cached, server, expected) => {
    expect(cachedIdsToPrune(cached, server)).toEqual(expected);
  });
});
