import { describe, expect, it } from "vitest";

import { channel, named } from "../widgets/testing/channels";
import { headerMenuEntries, type HeaderMenuEntry } from "./headerMenu";

/** The entries as short words: "-" for a divider, "!" after a danger entry. */
function words(entries: HeaderMenuEntry[]): string {
  return entries.map((entry) => (entry.kind === "divider" ? "-" : entry.action + (entry.danger ? "!" : ""))).join(" ");
}

describe("the header's more menu", () => {
  it.each([
    [
      "a direct chat",
      "direct",
      false,
      "u-Bob",
      true,
      "scheduled notifications typing background - report block! - leave!",
    ],
    [
      "a direct chat without the report screen",
      "direct",
      false,
      "u-Bob",
      false,
      "scheduled notifications typing background - block! - leave!",
    ],
    [
      "a direct chat whose peer is gone",
      "direct",
      false,
      null,
      true,
      "scheduled notifications typing background - leave!",
    ],
    ["a bot chat", "direct", true, "u-Bot", true, "notifications background"],
    ["a group", "group", false, null, true, "scheduled notifications background - leave!"],
    ["a public channel", "public", false, null, true, "notifications background - leave!"],
    ["the self channel", "self", false, null, true, "scheduled background"],
  ])("in %s", (_name, type, bot, peerId, canReport, expected) => {
    const room = channel(type, { settings: { bot } }, named("Bob"));
    expect(words(headerMenuEntries({ channel: room, bot, peerId, canReport }))).toBe(expected);
  });
});
