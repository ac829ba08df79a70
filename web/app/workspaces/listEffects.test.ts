import { describe, expect, it } from "vitest";
import { normalizeChannel, normalizeMessage, normalizeTenant, type Channel, type Message } from "../../server/records";
import { PERSONAL_TENANT_ID } from "../appContext";
import {
  onMessageNew,
  onMessageRead,
  onMessageSent,
  sortByActivity,
  withChannelInFront,
  withoutChannel,
  type ListSnapshot,
} from "./listEffects";

const ME = "11111111-1111-4111-8111-111111111111";
const BOB = "22222222-2222-4222-8222-222222222222";
const TEAM = "44444444-4444-4444-8444-444444444444";

function message(channelId: string, senderId: string, at: string | null): Message {
  const raw = { id: `m-${channelId}-${at ?? "none"}`, channel_id: channelId, sender_id: senderId, type: "text" };
  const read = normalizeMessage(at === null ? raw : { ...raw, created_at: at });
  if (read === null) throw new Error("fixture message");
  return read;
}

/** `last` is the last message's time (null: none), `created` the channel's own. */
function channel(id: string, last: string | null, unread = 0, created = "2025-01-01T00:00:00Z"): Channel {
  const read = normalizeChannel({
    id,
    type: "group",
    created_at: created,
    unread_count: unread,
    last_message: last === null ? null : message(id, BOB, last),
    members: [
      { user_id: ME, last_read_at: null },
      { user_id: BOB, last_read_at: null },
    ],
  });
  if (read === null) throw new Error("fixture channel");
  return read;
}

const tenants = [
  normalizeTenant({ id: PERSONAL_TENANT_ID, unread_count: 0 }),
  normalizeTenant({ id: TEAM, type: "business", unread_count: 2 }),
].flatMap((tenant) => tenant ?? []);

function snapshot(openChannelId: string | null = null): ListSnapshot {
  return {
    channels: [channel("a", "2025-03-03T00:00:00Z", 1), channel("b", "2025-03-02T00:00:00Z", 4), channel("c", null)],
    tenants,
    currentTenantId: PERSONAL_TENANT_ID,
    openChannelId,
    myId: ME,
  };
}

const ids = (channels: readonly Channel[]) => channels.map((c) => c.id);
const counts = (channels: readonly Channel[]) => Object.fromEntries(channels.map((c) => [c.id, c.unread_count]));
const NOW = "2025-03-04T00:00:00Z";

describe("message.new", () => {
  it.each([
    {
      case: "in the open channel: moves up, stays read",
      open: "b",
      push: [message("b", BOB, NOW), PERSONAL_TENANT_ID] as const,
      order: ["b", "a", "c"],
      unread: { a: 1, b: 0, c: 0 },
      tenantUnread: [0, 2],
      unlisted: false,
      shown: true,
    },
    {
      case: "in another channel: moves up, counts",
      open: "a",
      push: [message("b", BOB, NOW), PERSONAL_TENANT_ID] as const,
      order: ["b", "a", "c"],
      unread: { a: 1, b: 5, c: 0 },
      tenantUnread: [0, 2],
      unlisted: false,
      shown: true,
    },
    {
      case: "my own from another device: moves up, reads the channel",
      open: null,
      push: [message("c", ME, NOW), PERSONAL_TENANT_ID] as const,
      order: ["c", "a", "b"],
      unread: { a: 1, b: 4, c: 0 },
      tenantUnread: [0, 2],
      unlisted: false,
      shown: true,
    },
    {
      case: "in another workspace: its badge only",
      open: null,
      push: [message("a", BOB, NOW), TEAM] as const,
      order: ["a", "b", "c"],
      unread: { a: 1, b: 4, c: 0 },
      tenantUnread: [0, 3],
      unlisted: false,
      shown: false,
    },
    {
      case: "mine in another workspace: nothing",
      open: null,
      push: [message("a", ME, NOW), TEAM] as const,
      order: ["a", "b", "c"],
      unread: { a: 1, b: 4, c: 0 },
      tenantUnread: [0, 2],
      unlisted: false,
      shown: false,
    },
    {
      case: "an unlisted channel of this workspace: not added, asks for a reload",
      open: null,
      push: [message("z", BOB, NOW), PERSONAL_TENANT_ID] as const,
      order: ["a", "b", "c"],
      unread: { a: 1, b: 4, c: 0 },
      tenantUnread: [0, 2],
      unlisted: true,
      shown: false,
    },
  ])("$case", ({ open, push, order, unread, tenantUnread, unlisted, shown }) => {
    const change = onMessageNew(snapshot(open), push[0], push[1]);
    expect(ids(change.channels)).toEqual(order);
    expect(counts(change.channels)).toEqual(unread);
    expect(change.tenants.map((t) => t.unread_count)).toEqual(tenantUnread);
    expect(change.unlistedChannel).toBe(unlisted);
    expect(change.channels.some((c) => c.last_message === push[0])).toBe(shown);
  });

  it("counts from 0 when the channel has no count", () => {
    const state = {
      ...snapshot(),
      channels: [{ ...channel("a", null), unread_count: undefined as unknown as number }],
    };
    expect(counts(onMessageNew(state, message("a", BOB, NOW), PERSONAL_TENANT_ID).channels)).toEqual({ a: 1 });
  });
});

describe("order", () => {
  it("sorts by the last message, by the channel's creation without one or when it has no time, ties kept", () => {
    const list = [
      channel("old", "2025-01-05T00:00:00Z"),
      channel("untimed", null, 0, "2025-02-01T00:00:00Z"),
      channel("no-time", "2025-01-01T00:00:00Z", 0, "2025-03-01T00:00:00Z"),
      channel("tie-1", "2025-01-10T00:00:00Z"),
      channel("tie-2", "2025-01-10T00:00:00Z"),
    ];
    // A last message that arrived without its creation time.
    const noTime = list[2];
    if (noTime?.last_message) noTime.last_message = { ...noTime.last_message, created_at: "" };
    expect(ids(sortByActivity(list))).toEqual(["no-time", "untimed", "tie-1", "tie-2", "old"]);
  });

  it("onMessageSent moves a listed channel up with the message and ignores an unlisted one", () => {
    const list = snapshot().channels;
    const sent = message("c", ME, NOW);
    const moved = onMessageSent(list, "c", sent);
    expect(ids(moved)).toEqual(["c", "a", "b"]);
    expect(moved[0]?.last_message).toBe(sent);
    expect(counts(moved)).toEqual(counts(list));
    expect(onMessageSent(list, "z", message("z", ME, NOW))).toBe(list);
  });
});

describe("message.read, channel.joined, channel.removed", () => {
  const list = snapshot().channels;
  const readMark = (channels: readonly Channel[], channelId: string, userId: string) =>
    channels.find((c) => c.id === channelId)?.members.find((m) => m.user_id === userId)?.last_read_at;

  it.each([
    { reader: ME, unread: 0, myMark: NOW, bobMark: null },
    { reader: BOB, unread: 4, myMark: null, bobMark: NOW },
  ])("a read by $reader sets only that mark; unread $unread", ({ reader, unread, myMark, bobMark }) => {
    const next = onMessageRead(list, { channelId: "b", userId: reader, lastReadAt: NOW }, ME);
    expect(next.find((c) => c.id === "b")?.unread_count).toBe(unread);
    expect(readMark(next, "b", ME)).toBe(myMark);
    expect(readMark(next, "b", BOB)).toBe(bobMark);
    expect(next.filter((c) => c.id !== "b")).toEqual(list.filter((c) => c.id !== "b"));
  });

  it("a read of an unlisted channel changes nothing", () => {
    expect(onMessageRead(list, { channelId: "z", userId: ME, lastReadAt: NOW }, ME)).toBe(list);
  });

  it("a joined channel goes to the front once", () => {
    const joined = withChannelInFront(list, channel("new", null));
    expect(ids(joined)).toEqual(["new", "a", "b", "c"]);
    expect(withChannelInFront(joined, channel("new", NOW))).toBe(joined);
  });

  it("a removed channel leaves the list; an unknown one changes nothing", () => {
    expect(ids(withoutChannel(list, "b"))).toEqual(["a", "c"]);
    expect(withoutChannel(list, "z")).toBe(list);
  });
});
