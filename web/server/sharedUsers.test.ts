import { describe, expect, it } from "vitest";

import { normalizeChannel, type Channel } from "./records";
import { shareUserRecords } from "./sharedUsers";

const bob = { id: "u-bob", nickname: "Bob", settings: { my_bubble_color: "green" } };
const channelOf = (id: string, bobNow = bob) =>
  normalizeChannel({
    id,
    members: [{ user_id: bob.id, user: bobNow }],
    last_message: { id: `m-${id}`, channel_id: id, sender_id: bob.id, sender: bobNow },
  }) as Channel;

describe("one record per person in a channel list", () => {
  it("shares equal snapshots of a person across channels, members and last senders", () => {
    const [a, b] = shareUserRecords([channelOf("c1"), channelOf("c2")]);
    expect(b.members[0].user).toBe(a.members[0].user);
    expect(b.last_message!.sender).toBe(a.members[0].user);
  });

  it.each([
    ["another nickname", { ...bob, nickname: "Robert" }],
    ["other settings", { ...bob, settings: { my_bubble_color: "pink" } }],
  ])("keeps a snapshot with %s apart", (_name, later) => {
    const [a, b] = shareUserRecords([channelOf("c1"), channelOf("c2", later)]);
    expect(b.members[0].user).not.toBe(a.members[0].user);
    expect(b.members[0].user).toEqual(channelOf("c2", later).members[0].user);
  });

  it("changes nothing else and copies only the channels it changed", () => {
    const lone = normalizeChannel({ id: "c0", members: [{ user_id: bob.id, user: bob }] }) as Channel;
    const [kept] = shareUserRecords([lone]);
    expect(kept).toBe(lone);
    const twins = [channelOf("c1"), channelOf("c2")];
    expect(shareUserRecords(twins)).toEqual(twins);
  });
});
