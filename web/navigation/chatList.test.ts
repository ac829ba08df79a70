import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { normalizeMessage, type Channel, type Message } from "../server/records";
import { channel, ME, named } from "../widgets/testing/channels";
import { channelMatchesSearch, firstStepsKind, lastMessagePreview, orderedChatChannels } from "./chatList";

beforeAll(async () => {
  await initTranslator("en");
});

function listed(id: string, type: string, pinned = false): Channel {
  return channel(type, { id, my_settings: { pinned_at: pinned ? "2024-05-01T10:00:00Z" : null } });
}

describe("orderedChatChannels", () => {
  it("puts pinned conversations first, keeps the incoming order within each group and leaves out public ones", () => {
    const channels = [
      listed("a", "direct"),
      listed("p1", "group", true),
      listed("pub", "public", true),
      listed("b", "group"),
      listed("p2", "self", true),
      listed("pub2", "public"),
      listed("p3", "direct", true),
      listed("c", "direct"),
    ];
    expect(orderedChatChannels(channels).map((entry) => entry.id)).toEqual(["p1", "p2", "p3", "a", "b", "c"]);
  });

  it("is empty for no conversations", () => {
    expect(orderedChatChannels([])).toEqual([]);
  });

  it("keeps only the conversations the text finds, pinned ones still first, never a public one", () => {
    const channels = [
      channel("group", { id: "a", name: "Anna's trip" }),
      channel("public", { id: "pub", name: "Anna fans" }),
      channel("group", { id: "g", name: "" }, named("Anna Kim", "Bo")),
      channel("direct", { id: "p", my_settings: { pinned_at: "2024-05-01T10:00:00Z" } }, named("anna")),
      channel("direct", { id: "x" }, named("Carl")),
    ];
    const ids = (text: string) => orderedChatChannels(channels, text, ME).map((entry) => entry.id);
    expect(ids("anna")).toEqual(["p", "a", "g"]);
    // Blank text filters nothing; other text is matched as typed, its spaces included.
    expect(ids("   ")).toEqual(["p", "a", "g", "x"]);
    expect(ids("anna ")).toEqual(["g"]);
  });
});

describe("channelMatchesSearch", () => {
  it.each<[string, Channel, string, boolean]>([
    ["the display name, any case", channel("group", { name: "Release Plan" }), "plan", true],
    ["a direct chat by the peer's name", channel("direct", {}, named("Bob")), "BO", true],
    ["an untitled group by another member", channel("group", { name: "" }, named("Dana", "Anna Kim")), "kim", true],
    [
      "an untitled group by a member beyond the shown three",
      channel("group", { name: "" }, named("A", "B", "C", "Zed")),
      "zed",
      true,
    ],
    ["not by the user's own name", channel("group", { name: "" }, named("Dana")), "myself", false],
    ["a named group not by its members", channel("group", { name: "Team" }, named("Anna")), "anna", false],
    ["the notes to self by their name", channel("self"), "me", true],
    ["nothing found", channel("group", { name: "Team" }), "x", false],
  ])("%s", (_, subject, query, found) => {
    expect(channelMatchesSearch(subject, query, ME)).toBe(found);
  });
});

describe("firstStepsKind", () => {
  const self = channel("self", { id: "s" });
  const bot = channel("direct", { id: "b", settings: { bot: true } }, named("Helper"));
  const friend = channel("direct", { id: "f" }, named("Bob"));
  const lunch = channel("public", { id: "l", name: "Lunch" });
  it.each<[string, Channel[], boolean, ReturnType<typeof firstStepsKind>]>([
    ["personal: the notes to self and a bot", [self, bot], true, "start"],
    ["personal: nothing at all", [], true, "start"],
    ["personal: a friend's chat", [self, friend], true, null],
    ["personal: a public channel counts as a real one", [self, lunch], true, null],
    ["workspace: self, bot and public channels", [self, bot, lunch], false, "workspace"],
    ["workspace: a group", [self, channel("group", { name: "General" })], false, null],
  ])("%s", (_, channels, personal, kind) => {
    expect(firstStepsKind(channels, personal)).toBe(kind);
  });
});

function message(type: string, content = "", metadata?: Record<string, unknown>): Message {
  const built = normalizeMessage({ id: "m-1", channel_id: "c-1", type, content, metadata });
  if (built === null) throw new Error("the fixture message did not normalise");
  return built;
}

const call = (fields: Record<string, unknown>) => message("system", "call ended", { system_type: "call", ...fields });

describe("lastMessagePreview", () => {
  it.each<[string, Message | null, string]>([
    ["no message", null, ""],
    ["text", message("text", "hello"), "hello"],
    ["an image", message("image", "caption"), "📷 Photo"],
    ["an album", message("album"), "📷 Photo"],
    ["a video", message("video"), "🎬 Video"],
    ["a file", message("file"), "📄 File"],
    ["audio", message("audio"), "🎵 Audio"],
    ["a secret chat", message("e2e", "ciphertext"), "🔒 Secret chat"],
    ["a sticker: its text", message("sticker", "🐱"), "🐱"],
    ["a sticker without text", message("sticker"), ""],
    ["a system message that is not a call", message("system", "Ann joined", { system_type: "join" }), "Ann joined"],
    [
      "a connected call over a minute",
      call({ call_type: "voice", connected: true, duration: 65 }),
      "📞 Voice call 1m 05s",
    ],
    ["a connected call under a minute", call({ call_type: "voice", connected: true, duration: 9 }), "📞 Voice call 9s"],
    ["a connected video call", call({ call_type: "video", connected: true, duration: 600 }), "📞 Video call 10m 00s"],
    ["a connected call of no length", call({ call_type: "voice", connected: true, duration: 0 }), "Missed Voice call"],
    ["a declined call", call({ call_type: "voice", reason: "declined" }), "Declined Voice call"],
    ["a cancelled video call", call({ call_type: "video", reason: "cancelled" }), "Cancelled Video call"],
    ["a call with no reason", call({ call_type: "voice" }), "Missed Voice call"],
    ["a text of megabytes: its beginning", message("text", "ab".repeat(2_500_000)), `${"ab".repeat(500)}…`],
    [
      "a system line of megabytes: its beginning",
      message("system", "ab".repeat(2_500_000), { system_type: "join" }),
      `${"ab".repeat(500)}…`,
    ],
  ])("%s", (_, last, preview) => {
    expect(lastMessagePreview(last)).toBe(preview);
  });
});
