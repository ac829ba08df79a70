import { describe, expect, it } from "vitest";

import { readList } from "./jsonRead";
import { listReading, normalizeChannel, normalizeListedChannel, type Channel } from "./records";

const bob = { id: "u-bob", nickname: "Bob", settings: { my_bubble_color: "green", chat_background: { type: "none" } } };
const rawChannel = (id: string, bobNow: object = bob) => ({
  id,
  members: [{ user_id: bob.id, user: bobNow }],
  last_message: {
    id: `m-${id}`,
    channel_id: id,
    sender_id: bob.id,
    sender: bobNow,
    reply_to: { id: `q-${id}`, sender_id: bob.id, sender: bobNow },
  },
});
const readShared = (raws: object[]) => {
  const list = listReading();
  return readList(raws, (raw) => normalizeListedChannel(raw, list));
};
const readAlone = (raws: object[]) => readList(raws, (raw) => normalizeChannel(raw));

describe("one record per person in a channel list", () => {
  it("shares equal snapshots of a person across channels, members, last senders and quotes", () => {
    const [a, b] = readShared([rawChannel("c1"), rawChannel("c2", structuredClone(bob))]) as [Channel, Channel];
    const first = a.members[0]?.user;
    expect(first).toBeTruthy();
    expect(a.last_message?.sender).toBe(first);
    expect(b.members[0]?.user).toBe(first);
    expect(b.last_message?.sender).toBe(first);
    expect(b.last_message?.reply_to?.sender).toBe(first);
  });

  it.each([
    ["another nickname", { ...bob, nickname: "Robert" }],
    ["other settings", { ...bob, settings: { ...bob.settings, my_bubble_color: "pink" } }],
    ["a nested setting changed", { ...bob, settings: { ...bob.settings, chat_background: { type: "auto" } } }],
    ["one more field", { ...bob, status_message: "away" }],
    ["one field fewer", { id: bob.id, nickname: bob.nickname }],
  ])("keeps a snapshot with %s apart", (_name, later) => {
    const [a, b] = readShared([rawChannel("c1"), rawChannel("c2", later)]) as [Channel, Channel];
    expect(b.members[0]?.user).not.toBe(a.members[0]?.user);
    expect(b.members[0]?.user).toEqual(readAlone([rawChannel("c2", later)])[0]?.members[0]?.user);
  });

  it("reads every channel as it reads alone, and shares nothing between two lists", () => {
    const raws = [
      rawChannel("c1"),
      rawChannel("c2"),
      { id: "c3", members: [{ user_id: bob.id, user: { nickname: "B" } }] },
    ];
    expect(readShared(raws)).toEqual(readAlone(raws));
    expect(readShared(raws)[0]?.members[0]?.user).not.toBe(readShared(raws)[0]?.members[0]?.user);
  });
});
