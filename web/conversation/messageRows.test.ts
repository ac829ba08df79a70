/**
 * Row derivations over small display lists: separators, sender runs and
 * minute groups, read counts, edited and badge marks, reply quotes and the
 * pending card, plus the two time texts on a fixed clock.
 */
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Message } from "../server/records";
import {
  pendingCard,
  replyQuote,
  ringDash,
  rowsFacts,
  type PendingInfo,
  type RowContext,
  type RowItem,
} from "./messageRows";
import { formatDateSeparator, formatTimeOfDay } from "./messageRowsTime";

const current = vi.hoisted(() => ({ locale: "en-US" }));
vi.mock("../appearance/language", () => ({ dateLocale: () => current.locale }));

const ME = "u-me";

function msg(id: string, sender: string, at: string, extra: Partial<RowItem> = {}): RowItem {
  return {
    id,
    channel_id: "c1",
    sender_id: sender,
    sender: null,
    type: "text",
    content: id,
    attachments: [],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: at,
    ...extra,
  };
}

const context = (extra: Partial<RowContext> = {}): RowContext => ({
  userId: ME,
  otherMemberCount: 2,
  readMarks: new Map(),
  pinnedIds: new Set(),
  starredIds: new Set(),
  ...extra,
});

// Local times, so that the day boundaries do not depend on the machine's zone.
const at = (day: number, hour: number, minute: number, second = 0) =>
  new Date(2025, 2, day, hour, minute, second).toISOString();

describe("separators and groups", () => {
  const items = [
    msg("a", "bob", at(13, 23, 59, 10)),
    msg("b", "bob", at(14, 0, 0, 5)), // new day, same sender
    msg("c", "bob", at(14, 0, 0, 50)), // same minute
    msg("d", "bob", at(14, 0, 1, 0)), // next minute, same run
    msg("s", "sys", at(14, 0, 1, 10), { type: "system" }),
    msg("e", "bob", at(14, 0, 1, 20)), // after a system line
    msg("f", ME, at(14, 0, 1, 30)),
  ];
  const facts = rowsFacts(items, context());

  it.each([
    // id, separator, groupStart, groupEnd, mine
    ["a", true, true, true, false],
    ["b", true, false, false, false],
    ["c", false, false, true, false],
    ["d", false, false, true, false],
    ["s", false, true, true, false],
    ["e", false, true, true, false],
    ["f", false, true, true, true],
  ])("%s: separator %s, start %s, end %s, mine %s", (id, separator, groupStart, groupEnd, mine) => {
    const found = facts[items.findIndex((item) => item.id === id)];
    expect({
      separator: found.separator,
      groupStart: found.groupStart,
      groupEnd: found.groupEnd,
      mine: found.mine,
    }).toEqual({ separator, groupStart, groupEnd, mine });
  });

  it("a row inside a minute group has no time line; the group's last has the time", () => {
    const time = (id: string) => facts[items.findIndex((item) => item.id === id)].time;
    expect(time("b")).toMatchObject({ kind: "stored", timeLine: null });
    expect(time("c")).toMatchObject({ kind: "stored", timeLine: { showTime: true } });
  });
});

describe("the time column of a stored message", () => {
  const sent = "2025-03-14T10:00:00.000Z";
  it.each<[string, Partial<RowItem>, Partial<RowContext>, object]>([
    ["own, no read marks: every other member", { sender_id: ME }, {}, { unreadCount: 2 }],
    [
      "own, read by one at and one before",
      { sender_id: ME },
      {
        readMarks: new Map([
          ["bob", sent],
          ["eve", "2025-03-14T09:59:59.000Z"],
        ]),
      },
      { unreadCount: 1 },
    ],
    [
      "own, read by more than the member count: floored at 0",
      { sender_id: ME },
      {
        otherMemberCount: 1,
        readMarks: new Map([
          ["bob", sent],
          ["eve", sent],
        ]),
      },
      { unreadCount: 0 },
    ],
    ["another's message never counts", { sender_id: "bob" }, {}, { unreadCount: 0 }],
    ["edited", { updated_at: "2025-03-14T10:05:00.000Z" }, {}, { edited: true }],
    ["an update time equal to the send time is no edit", { updated_at: sent }, {}, { edited: false }],
    [
      "pinned and starred inside a group: a time line without the time",
      {},
      { pinnedIds: new Set(["m"]), starredIds: new Set(["m"]) },
      { timeLine: { pinned: true, starred: true, showTime: false } },
    ],
  ])("%s", (_, extra, ctx, expected) => {
    // A follower in the same minute keeps "m" inside its group.
    const items = [msg("m", "bob", sent, extra), msg("n", extra.sender_id ?? "bob", sent)];
    expect(rowsFacts(items, context(ctx))[0].time).toMatchObject({ kind: "stored", ...expected });
  });
});

describe("pending items", () => {
  const pending = (status: PendingInfo["status"], uploadProgress = 0): PendingInfo => ({
    clientMsgId: "x",
    status,
    uploadProgress,
  });

  it.each<[string, string, PendingInfo["status"], string]>([
    ["a text being sent", "text", "sending", "sending"],
    ["a failed text", "text", "failed", "failed"],
    ["a file: the card shows the state", "file", "uploading", "empty"],
    ["a failed file: still the card", "image", "failed", "empty"],
  ])("%s: time column %s", (_, type, status, kind) => {
    const item = msg("pending_x", ME, at(14, 1, 0), { type, pending: pending(status) });
    expect(rowsFacts([item], context())[0].time).toEqual({ kind });
  });

  it.each<[PendingInfo, object]>([
    [pending("uploading", 0.456), { lead: "ring", percent: 46, status: "percent", discardable: false }],
    [pending("sending", 1), { lead: "spinner", status: "preparing", discardable: false }],
    [pending("failed"), { lead: "retry", status: "failed", discardable: true }],
  ])("card of %o", (info, expected) => {
    expect(pendingCard(info)).toMatchObject(expected);
  });

  it.each([
    [0, 0.97],
    [0.5, 0.5],
    [2, 0],
  ])("a ring at %s leaves %s of its length undrawn", (progress, undrawn) => {
    const { length, offset } = ringDash(progress, 15);
    expect(length).toBeCloseTo(2 * Math.PI * 15);
    expect(offset / length).toBeCloseTo(undrawn);
  });
});

describe("replyQuote", () => {
  const quoted = (extra: Partial<Message>): RowItem =>
    msg("r", "bob", at(14, 1, 0), { reply_to_id: "q", reply_to: msg("q", "bob", at(14, 0, 0), extra) });
  const bob = { nickname: "Bob" } as Message["sender"];

  it.each<[string, Partial<Message>, object]>([
    ["text", { content: "hi", sender: bob }, { senderName: "Bob", text: { kind: "content", content: "hi" } }],
    [
      "a photo without text",
      { content: "", attachments: [{} as Message["attachments"][number]] },
      { senderName: null, text: { kind: "photo" } },
    ],
    ["neither", { content: "" }, { text: { kind: "message" } }],
  ])("%s", (_, extra, expected) => {
    expect(replyQuote(quoted(extra))).toMatchObject({ targetId: "q", ...expected });
  });

  it("no quote without reply_to", () => {
    expect(replyQuote(msg("a", "bob", at(14, 0, 0)))).toBeNull();
  });
});

describe("time texts, on 14 March 2025 at 16:00", () => {
  beforeAll(async () => {
    await initTranslator("en");
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 14, 16, 0));
  });
  afterAll(() => vi.useRealTimers());

  it.each([
    [at(14, 15, 7), "en-US", "03:07 PM"],
    [at(14, 0, 5), "en-US", "12:05 AM"],
    // Every language keeps the 12-hour clock, in its own words and order.
    [at(14, 20, 28), "de-DE", "08:28 PM"],
    [at(14, 0, 5), "ja-JP", "午前12:05"],
    ["not a time", "en-US", ""],
  ])("formatTimeOfDay(%s) in %s: %s", (time, locale, expected) => {
    current.locale = locale;
    expect(formatTimeOfDay(time)).toBe(expected);
  });

  it.each([
    [at(14, 0, 0), "en-US", "Today"],
    [at(13, 23, 59), "en-US", "Yesterday"],
    [at(1, 12, 0), "en-US", "March 1"],
    [new Date(2024, 11, 31, 12).toISOString(), "en-US", "December 31, 2024"],
    [at(1, 12, 0), "de-DE", "1. März"],
  ])("formatDateSeparator(%s) in %s: %s", (time, locale, expected) => {
    current.locale = locale;
    expect(formatDateSeparator(time)).toBe(expected);
  });
});
