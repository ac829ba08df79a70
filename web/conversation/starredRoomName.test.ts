// Room names of starred entries, one row per rule.
import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Channel } from "../server/records";
import { channel, ME, named } from "../widgets/testing/channels";
import { starredRoomName } from "./starredRoomName";

beforeAll(async () => {
  await initTranslator("en");
});

describe("starredRoomName", () => {
  it.each<[string, Channel, string]>([
    ["the self channel", channel("self", { name: "Notes" }), "Saved Messages"],
    ["an untitled group", channel("group", { name: " " }, named("Ann", "Ben")), "Ann, Ben"],
    ["a named channel", channel("public", { name: "Announcements" }, named("Ann")), "Announcements"],
    [
      "a direct chat: the member's nickname",
      channel("direct", {}, [{ id: "u-b", nickname: "Bobby", userNickname: "Bob" }]),
      "Bobby",
    ],
    ["a direct chat: else the user's nickname", channel("direct", {}, named("Bob")), "Bob"],
    ["a direct chat whose peer was deleted", channel("direct", { peer_status: "deleted" }), "Deleted user"],
    ["a direct chat whose peer left", channel("direct", { peer_status: "left" }), "No one in this chat"],
    ["an unnamed public channel without named members", channel("public", {}, [{ id: "u-x" }]), "Unknown"],
  ])("%s", (_, subject, expected) => {
    expect(starredRoomName([channel("group", { id: "c-other", name: "Other" }), subject], "c-1", ME)).toBe(expected);
  });

  it("names a channel missing from the list as unknown", () => {
    expect(starredRoomName([channel("group", { name: "Team" })], "c-gone", ME)).toBe("Unknown");
  });
});
