/**
 * The pure rules every open-chat screen shares: reason texts, room
 * languages and the default one, and code-point limits.
 */
import { beforeAll, describe, expect, it } from "vitest";
import { i18n, initTranslator } from "../appearance/i18n";
import { RpcError } from "../server/rpcError";
import { languageDisplayName, OPEN_CHAT_LANGUAGE_OPTIONS, openChatDefaultLanguage, roomLanguageFor } from "./languages";
import { codePointLength, cutToCodePoints, OPEN_CHAT_FIELD_LIMITS } from "./limits";
import { errorReason, openChatReasonText } from "./reasons";

beforeAll(async () => {
  await initTranslator("en");
});

describe("openChatReasonText", () => {
  it.each<[string | null | undefined, string]>([
    ["open_chat_closed", "This room is closed"],
    ["open_chat_banned", "You can't join this room"],
    ["open_chat_full", "This room is full"],
    ["open_chat_nickname_taken", "That nickname is already taken in this room"],
    ["open_chat_nickname_invalid", "That nickname can't be used"],
    ["open_chat_phone_required", "Verify your phone number to create a room"],
    ["open_chat_requests_off", "This person isn't accepting DM requests"],
    ["open_chat_request_limit", "You've reached today's DM request limit"],
    ["open_chat_request_sent", "You already sent a DM request"],
    ["open_chat_request_incoming", "They already sent you a DM request. Check the DM tab"],
    ["open_chat_dm_exists", "You already have a DM with them"],
    ["open_chat_target_missing", "This person is no longer in the room"],
    ["open_chat_report_limit", "You've reached today's report limit"],
    ["open_chat_owner_must_hand_over", "Please try again in a moment"],
    ["open_chat_something_new", "Please try again in a moment"],
    ["constructor", "Please try again in a moment"],
    ["", "Please try again in a moment"],
    [null, "Please try again in a moment"],
    [undefined, "Please try again in a moment"],
  ])("%s -> %s", (reason, text) => {
    expect(openChatReasonText(reason)).toBe(text);
  });

  it.each<[string, unknown, string | null]>([
    ["a refusal with a reason", new RpcError({ code: 409, message: "x", reason: "open_chat_full" }), "open_chat_full"],
    ["a refusal without one", new RpcError({ code: 500, message: "x" }), null],
    ["any other error", new Error("RPC timeout: openChatJoin"), null],
    ["not an error", "open_chat_full", null],
  ])("errorReason of %s", (_name, error, reason) => {
    expect(errorReason(error)).toBe(reason);
  });
});

describe("room languages", () => {
  it("lists the fifteen in their order with native names", () => {
    expect(OPEN_CHAT_LANGUAGE_OPTIONS.map((option) => option.code)).toEqual([
      "ko",
      "en",
      "ja",
      "zh-Hans",
      "zh-Hant",
      "es",
      "pt-BR",
      "fr",
      "de",
      "ru",
      "id",
      "ms",
      "th",
      "vi",
      "tr",
    ]);
    expect(OPEN_CHAT_LANGUAGE_OPTIONS[3]).toEqual({ code: "zh-Hans", name: "简体中文" });
  });

  it.each<[string | null | undefined, string]>([
    ["ko", "한국어"],
    ["pt-BR", "Português (Brasil)"],
    ["xx", "xx"],
    ["toString", "toString"],
    ["", ""],
    [null, ""],
    [undefined, ""],
  ])("languageDisplayName(%s) = %s", (code, name) => {
    expect(languageDisplayName(code)).toBe(name);
  });

  it.each([
    ["zh-Hant", "zh-Hant"],
    ["pt-BR", "pt-BR"],
    ["ko-KR", "ko"],
    ["de-AT", "de"],
    ["pt-PT", "en"],
    ["nl", "en"],
    ["zh", "en"],
    ["", "en"],
  ])("the UI language %s browses in %s", (ui, room) => {
    expect(roomLanguageFor(ui)).toBe(room);
  });

  it("follows the interface's current language", async () => {
    await i18n.changeLanguage("zh-Hant");
    expect(openChatDefaultLanguage()).toBe("zh-Hant");
    await i18n.changeLanguage("en");
    expect(openChatDefaultLanguage()).toBe("en");
  });
});

describe("code-point limits", () => {
  it("counts an emoji of two UTF-16 units once and cuts whole code points", () => {
    const emoji = "😀".repeat(25);
    expect(emoji.length).toBe(50);
    expect(codePointLength(emoji)).toBe(25);
    const cut = cutToCodePoints(emoji, OPEN_CHAT_FIELD_LIMITS.nickname);
    expect(codePointLength(cut)).toBe(20);
    expect(cut).toBe("😀".repeat(20));
  });
});
