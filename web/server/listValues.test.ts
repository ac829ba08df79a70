import { describe, expect, it } from "vitest";

import { readList } from "./jsonRead";
import {
  listReading,
  normalizeChannel,
  normalizeListedChannel,
  normalizeListedUser,
  normalizeUser,
  type Channel,
  type User,
} from "./records";

const channel = (id: string, fields: object = {}) => ({ id, type: "group", owner_id: "u-alice", ...fields });
const friend = (id: string, settings: object = { my_bubble_color: "green" }) => ({ id, nickname: id, settings });

const readChannels = (raws: object[]) => {
  const list = listReading();
  return readList(raws, (raw) => normalizeListedChannel(raw, list));
};
const readFriends = (raws: object[]) => {
  const list = listReading();
  return readList(raws, (raw) => normalizeListedUser(raw, list));
};

describe("equal small records of one list are one record", () => {
  it.each([
    ["no settings at all", {}, {}, true],
    ["equal settings", { settings: { bot: true } }, { settings: { bot: true } }, true],
    ["equal own settings", { my_settings: { notification: "none" } }, { my_settings: { notification: "none" } }, true],
    ["other settings", { settings: { bot: true } }, {}, false],
    ["settings with one more key", { settings: { colour: "red" } }, { settings: { colour: "red", size: 1 } }, false],
    ["own settings pinned at other times", { my_settings: { pinned_at: "2024-01-01T00:00:00Z" } }, {}, false],
  ])("channels with %s", (_name, first, second, shared) => {
    const [a, b] = readChannels([channel("c1", first), channel("c2", second)]) as [Channel, Channel];
    const same = a.settings === b.settings && a.my_settings === b.my_settings;
    expect(same).toBe(shared);
    expect([a, b]).toEqual([normalizeChannel(channel("c1", first)), normalizeChannel(channel("c2", second))]);
  });

  it.each([
    ["equal settings", { my_bubble_color: "green" }, { my_bubble_color: "green" }, true],
    ["another bubble colour", { my_bubble_color: "green" }, { my_bubble_color: "pink" }, false],
    ["another background", { chat_background: { type: "auto" } }, { chat_background: { type: "none" } }, false],
  ])("friends with %s", (_name, first, second, shared) => {
    const [a, b] = readFriends([friend("u1", first), friend("u2", second)]) as [User, User];
    expect(a.settings === b.settings).toBe(shared);
    expect([a, b]).toEqual([normalizeUser(friend("u1", first)), normalizeUser(friend("u2", second))]);
  });

  it("shares nothing between two lists", () => {
    const raws = [friend("u1"), friend("u2")];
    expect(readFriends(raws)[0]?.settings).not.toBe(readFriends(raws)[1]?.settings);
  });
});
