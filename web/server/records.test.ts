import { describe, expect, it } from "vitest";
import {
  normalizeArticle,
  normalizeArticleAttachment,
  normalizeBoard,
  normalizeBoardAuthor,
  normalizeBoardCategory,
  normalizeCallLog,
  normalizeComment,
  normalizeIceServer,
  normalizeMeeting,
  normalizeMeetingParticipant,
  normalizeMeetingSummary,
  normalizeOpenChatBlock,
  normalizeOpenChatDM,
  normalizeOpenChatMember,
  normalizeOpenChatMessage,
  normalizeOpenChatRelation,
  normalizeOpenChatRequest,
  normalizeOpenChatRoom,
  normalizeOpenChatRoomInfo,
  normalizeOpenChatStatus,
} from "./featureRecords";
import { normalizeTime, readList, readNumber, readText, readTrue } from "./jsonRead";
import {
  normalizeAttachment,
  normalizeBlockedUser,
  normalizeCallRecord,
  normalizeChannel,
  normalizeChannelMember,
  normalizeChannelMySettings,
  normalizeLoginResult,
  normalizeMeetingRecord,
  normalizeMessage,
  normalizeMessageMetadata,
  normalizeReaction,
  normalizeScheduledMessage,
  normalizeStarredMessage,
  normalizeStarTag,
  normalizeSticker,
  normalizeStickerPack,
  normalizeTenant,
  normalizeTenantMember,
  normalizeTombstonePage,
  normalizeUser,
  normalizeUserSettings,
  PERSONAL_TENANT_ID,
  USER_SETTING_SWITCHES,
} from "./records";
import { normalizeRpcErrorBody, RPC_METHOD_NAMES, RPC_PUSH_TYPES, RpcError } from "./rpcCatalogue";

// Normalisers that answer null for a record they cannot hold, each with the
// smallest record it accepts.
const rejecting: [string, (raw: unknown) => unknown, Record<string, unknown>][] = [
  ["User", normalizeUser, { id: "u1" }],
  ["Tenant", normalizeTenant, { id: "t1" }],
  ["TenantMember", normalizeTenantMember, { user_id: "u1" }],
  ["BlockedUser", normalizeBlockedUser, { user_id: "u1" }],
  ["Channel", normalizeChannel, { id: "c1" }],
  ["ChannelMember", normalizeChannelMember, { user_id: "u1" }],
  ["Message", normalizeMessage, { id: "m1" }],
  ["StarredMessage", normalizeStarredMessage, { id: "m1" }],
  ["Attachment", normalizeAttachment, { original_url: "files/a.png" }],
  ["Reaction", normalizeReaction, { emoji: "👍" }],
  ["StarTag", normalizeStarTag, { id: "s1" }],
  ["ScheduledMessage", normalizeScheduledMessage, { id: "s1" }],
  ["StickerPack", normalizeStickerPack, { id: "p1" }],
  ["Sticker", (raw) => normalizeSticker(raw), { id: "s1" }],
  ["LoginResult", normalizeLoginResult, { access_token: "a.b.c" }],
  ["CallLog", normalizeCallLog, { id: "l1" }],
  ["MeetingSummary", normalizeMeetingSummary, { id: "m1" }],
  ["Meeting", normalizeMeeting, { id: "m1" }],
  ["MeetingParticipant", normalizeMeetingParticipant, { id: "p1" }],
  ["IceServer", normalizeIceServer, { urls: ["stun:stun.example.org"] }],
  ["Board", normalizeBoard, { id: "b1" }],
  ["BoardCategory", normalizeBoardCategory, { id: "c1" }],
  ["BoardAuthor", normalizeBoardAuthor, { id: "a1" }],
  ["Article", normalizeArticle, { id: "a1" }],
  ["ArticleAttachment", normalizeArticleAttachment, { original_url: "boards/a.pdf" }],
  ["Comment", normalizeComment, { id: "c1" }],
  ["OpenChatRoom", normalizeOpenChatRoom, { id: "r1" }],
  ["OpenChatRoomInfo", normalizeOpenChatRoomInfo, { room: { id: "r1" } }],
  ["OpenChatMember", normalizeOpenChatMember, { member_id: "m1" }],
  ["OpenChatDM", normalizeOpenChatDM, { id: "d1" }],
  ["OpenChatRequest", normalizeOpenChatRequest, { id: "q1" }],
  ["OpenChatBlock", normalizeOpenChatBlock, { id: "b1" }],
  ["OpenChatMessage", normalizeOpenChatMessage, { id: "m1" }],
];

// Normalisers of records that always exist (defaults for everything).
const total: [string, (raw: unknown) => unknown][] = [
  ["UserSettings", normalizeUserSettings],
  ["ChannelMySettings", normalizeChannelMySettings],
  ["TombstonePage", normalizeTombstonePage],
  ["OpenChatStatus", normalizeOpenChatStatus],
  ["OpenChatRelation", normalizeOpenChatRelation],
  ["message metadata", (raw) => normalizeMessageMetadata("poll", raw)],
];

// Every member of every record set to a value of the wrong kind.
const wrongTyped = Object.fromEntries(
  [
    "id",
    "user_id",
    "member_id",
    "original_url",
    "emoji",
    "access_token",
    "urls",
    "room",
    "type",
    "members",
    "attachments",
    "reactions",
    "metadata",
    "settings",
    "my_settings",
    "sender",
    "reply_to",
    "last_message",
    "user",
    "created_at",
    "participants",
    "comments",
    "stickers",
    "votes",
    "options",
    "items",
    "checks",
  ].map((key) => [key, { nested: [null, 1, "x"] }]),
);

describe("records the client cannot hold are rejected, never thrown", () => {
  it.each(rejecting)("%s", (_name, normalize, minimal) => {
    expect(normalize(minimal)).not.toBeNull();
    for (const raw of [undefined, null, true, 7, "m1", [], [minimal], {}]) expect(normalize(raw)).toBeNull();
    // Without what identifies it, or with it blank or of the wrong kind.
    const [key] = Object.keys(minimal);
    for (const value of [undefined, null, "", "   ", {}, [], false]) {
      expect(normalize({ ...minimal, [key]: value })).toBeNull();
    }
  });

  it.each([...rejecting.map(([name, normalize]) => [name, normalize] as const), ...total])(
    "%s takes any value and members of the wrong kind",
    (_name, normalize) => {
      for (const raw of [
        undefined,
        null,
        0,
        Number.NaN,
        "",
        "x",
        [],
        [1],
        {},
        wrongTyped,
        { ...wrongTyped, id: "x" },
      ]) {
        expect(() => normalize(raw)).not.toThrow();
      }
    },
  );
});

describe("lists", () => {
  it.each([undefined, null, "all", 3, { 0: { user_id: "u1" }, length: 1 }])(
    "a list member that is %j reads as empty",
    (value) => {
      const channel = normalizeChannel({ id: "c1", members: value });
      const message = normalizeMessage({ id: "m1", attachments: value, reactions: value });
      const meeting = normalizeMeeting({ id: "m1", participants: value, pending: value, track_names: value });
      const article = normalizeArticle({ id: "a1", attachments: value, comments: value });
      expect(channel?.members).toEqual([]);
      expect([message?.attachments, message?.reactions]).toEqual([[], []]);
      expect([meeting?.participants, meeting?.pending, meeting?.track_names]).toEqual([[], [], []]);
      expect([article?.attachments, article?.comments]).toEqual([[], []]);
    },
  );

  it("leaves out the elements it cannot read and keeps the others in order", () => {
    const channel = normalizeChannel({
      id: "c1",
      members: [{ user_id: "u1" }, {}, "u9", null, { user: { id: "u2", nickname: "Bo" } }, { user_id: "" }],
    });
    expect(channel?.members.map((member) => member.user_id)).toEqual(["u1", "u2"]);
    expect(channel?.members[1].user?.nickname).toBe("Bo");
    const reaction = normalizeReaction({ emoji: "👍", count: "2", user_ids: ["u1", 5, null, "", "u2"] });
    expect(reaction).toEqual({ emoji: "👍", count: 2, user_ids: ["u1", "5", "u2"] });
  });
});

describe("user settings", () => {
  it.each(USER_SETTING_SWITCHES)("%s counts as on unless it is false", (key) => {
    expect(normalizeUserSettings({})[key]).toBe(true);
    expect(normalizeUserSettings(undefined)[key]).toBe(true);
    expect(normalizeUserSettings({ [key]: "false" })[key]).toBe(true);
    expect(normalizeUserSettings({ [key]: 0 })[key]).toBe(true);
    expect(normalizeUserSettings({ [key]: false })[key]).toBe(false);
  });

  it("fills the bubble colours and leaves out what has no default", () => {
    expect(normalizeUserSettings({ font_scale: "big", my_bubble_color: "" })).toEqual({
      notifications_enabled: true,
      notif_chat: true,
      notif_board_article: true,
      notif_board_comment: true,
      show_typing_indicator: true,
      allow_non_friend_messages: true,
      my_bubble_color: "blue",
      other_bubble_color: "gray",
    });
  });

  it.each([
    [{ type: "none" }, { type: "none", use_default: true }],
    [
      { type: "auto", preset: "sea" },
      { type: "auto", use_default: true },
    ],
    [
      { type: "preset", preset: "sea" },
      { type: "preset", use_default: false, preset: "sea" },
    ],
    [
      { type: "image", image_url: "bg/1.jpg", use_default: "no" },
      { type: "image", use_default: false, image_url: "bg/1.jpg" },
    ],
    [{ type: "video" }, undefined],
    ["image", undefined],
  ])("chat background %j", (background, expected) => {
    expect(normalizeUserSettings({ chat_background: background }).chat_background).toEqual(expected);
  });

  it("keeps the settings on the signed-in user only when the server sent them", () => {
    expect(normalizeUser({ id: "u1" })?.settings).toBeUndefined();
    expect(normalizeUser({ id: "u1", settings: { notif_chat: false } })?.settings?.notif_chat).toBe(false);
  });
});

describe("users", () => {
  it("fills what a snapshot leaves out", () => {
    expect(normalizeUser({ id: "u1", nickname: "Ann", avatar_url: "" })).toEqual({
      id: "u1",
      email: "",
      nickname: "Ann",
      username: "",
      avatar_url: null,
      status_message: "",
      status: "active",
      provider: "",
      official: false,
      has_password: false,
      phone_number: "",
      phone_verified_at: null,
      can_send_original: true,
      created_at: "",
    });
  });

  it("gives a sender snapshot without an id the message's sender_id", () => {
    const message = normalizeMessage({ id: "m1", sender_id: "u7", sender: { nickname: "Ann" } });
    expect(message?.sender?.id).toBe("u7");
    expect(normalizeMessage({ id: "m1", sender_id: "u7", sender: "Ann" })?.sender).toBeNull();
  });
});

describe("workspace flags", () => {
  it.each([
    [{ id: PERSONAL_TENANT_ID, type: "personal", my_role: "owner" }, [true, false, true]],
    [{ id: "t1", type: "business", my_role: "admin" }, [false, true, true]],
    [{ id: "t2", type: "business", my_role: "member" }, [false, true, false]],
    [{ id: "t3", type: "Business", my_role: "Owner" }, [false, false, false]],
    [{ id: "t4" }, [false, false, false]],
  ])("%j -> is_default, is_business, is_admin", (raw, expected) => {
    const tenant = normalizeTenant(raw);
    expect([tenant?.is_default, tenant?.is_business, tenant?.is_admin]).toEqual(expected);
  });
});

describe("times", () => {
  it.each([
    ["2024-05-01T10:20:30.000Z", "2024-05-01T10:20:30.000Z"],
    ["2024-05-01T10:20:30Z", "2024-05-01T10:20:30.000Z"],
    ["2024-05-01T10:20:30.5Z", "2024-05-01T10:20:30.500Z"],
    ["2024-05-01T10:20:30.123456Z", "2024-05-01T10:20:30.123Z"],
    ["2024-05-01T19:20:30+09:00", "2024-05-01T10:20:30.000Z"],
    ["2024-05-01T00:10:00-0130", "2024-05-01T01:40:00.000Z"],
    ["2024-05-01 10:20:30+00", "2024-05-01T10:20:30.000Z"],
    ["2024-05-01T10:20:30", "2024-05-01T10:20:30.000Z"],
    ["2024-05-01T10:20", "2024-05-01T10:20:00.000Z"],
    ["2024-05-01", "2024-05-01T00:00:00.000Z"],
    ["2024-01-01T00:30:00+01:00", "2023-12-31T23:30:00.000Z"],
    ["0099-03-01T00:00:00Z", "0099-03-01T00:00:00.000Z"],
    ["2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z"],
    ["2000-02-29T23:59:59.999Z", "2000-02-29T23:59:59.999Z"],
    ["2023-02-29T00:00:00Z", null],
    ["2023-02-29T00:00:00.000Z", null],
    ["1900-02-29T00:00:00.000Z", null],
    ["2024-04-31T00:00:00.000Z", null],
    ["2024-00-10T00:00:00.000Z", null],
    ["2024-05-00T00:00:00.000Z", null],
    ["2024-05-01T24:00:00.000Z", null],
    ["2024-05-01T10:60:00.000Z", null],
    ["2024-05-01T10:20:60.000Z", null],
    ["2024-04-31T00:00:00Z", null],
    ["2024-13-01T00:00:00Z", null],
    ["2024-05-01T24:00:00Z", null],
    ["2024-05-01T10:20:30+25:00", null],
    ["May 1, 2024", null],
    ["1714558830000", null],
    ["", null],
  ])("%j -> %j", (text, expected) => {
    expect(normalizeTime(text)).toBe(expected);
  });

  it("reads a required time that is missing or not a text as empty, an optional one as absent", () => {
    const message = normalizeMessage({ id: "m1", created_at: 1714558830000, updated_at: "soon" });
    expect(message?.created_at).toBe("");
    expect(message && "updated_at" in message).toBe(false);
    expect(normalizeChannelMember({ user_id: "u1", last_read_at: "x" })?.last_read_at).toBeNull();
  });
});

describe("messages", () => {
  it("keeps one level of quote and drops the quote's own", () => {
    const message = normalizeMessage({
      id: "m3",
      reply_to_id: "m2",
      reply_to: { id: "m2", reply_to_id: "m1", reply_to: { id: "m1" } },
    });
    expect(message?.reply_to?.id).toBe("m2");
    expect(message?.reply_to?.reply_to_id).toBe("m1");
    expect(message?.reply_to?.reply_to).toBeNull();
  });

  it("marks updated_at and client_msg_id only when the server sent them", () => {
    const sent = normalizeMessage({ id: "m1", created_at: "2024-05-01T10:00:00Z", client_msg_id: "k1" });
    expect(sent).toMatchObject({ client_msg_id: "k1", reply_to_id: null, metadata: null });
    expect(sent && "updated_at" in sent).toBe(false);
    const edited = normalizeMessage({ id: "m1", updated_at: "2024-05-01T12:00:00+02:00" });
    expect(edited?.updated_at).toBe("2024-05-01T10:00:00.000Z");
  });

  it("keeps a starred message's tags", () => {
    const starred = normalizeStarredMessage({ id: "m1", tags: [{ id: "t1", name: "work", count: 2 }, { name: "x" }] });
    expect(starred?.tags).toEqual([{ id: "t1", name: "work", count: 2 }]);
  });
});

describe("metadata by message type", () => {
  it.each([
    [
      "poll with members missing",
      "poll",
      { question: "Lunch?" },
      { question: "Lunch?", options: [], multiple: false, votes: {}, closed: false },
    ],
    [
      "poll: options keep their places, votes only valid indices",
      "poll",
      {
        options: ["a", 3, null],
        votes: { u1: [0, "1", -1, 2, 1.5], u2: "0" },
        multiple: "yes",
        closes_at: "2024-05-01T10:00:00+02:00",
      },
      {
        question: "",
        options: ["a", "3", ""],
        multiple: false,
        votes: { u1: [0, 2] },
        closed: false,
        closes_at: "2024-05-01T08:00:00.000Z",
      },
    ],
    [
      "checklist: items without ids and unreadable checks are left out",
      "checklist",
      {
        title: "Trip",
        items: [{ id: "i1", text: "Tent" }, { text: "no id" }, "Stove"],
        checks: { i1: { user_id: "u1", at: "2024-05-01T10:00:00Z" }, i2: true },
        anyone_can_edit: true,
      },
      {
        title: "Trip",
        items: [{ id: "i1", text: "Tent" }],
        checks: { i1: { user_id: "u1", at: "2024-05-01T10:00:00.000Z" } },
        completed: false,
        created_by: "",
        anyone_can_edit: true,
      },
    ],
    [
      "sticker in a channel has no size of its own",
      "sticker",
      { sticker_id: "s1", pack_id: "p1", image_url: "stickers/s1.webp" },
      { sticker_id: "s1", pack_id: "p1", image_url: "stickers/s1.webp" },
    ],
    [
      "call record in camelCase",
      "system",
      { system_type: "call", callType: "video", callerId: "u1", calleeId: "u2", duration: "42" },
      {
        system_type: "call",
        call_type: "video",
        connected: false,
        duration: 42,
        reason: "",
        caller_id: "u1",
        callee_id: "u2",
      },
    ],
    [
      "a call type makes a call record whatever the system_type",
      "system",
      { call_type: "audio", connected: true, reason: "declined" },
      { call_type: "audio", connected: true, duration: 0, reason: "declined", caller_id: "", callee_id: "" },
    ],
    [
      "meeting record without status is live",
      "system",
      { system_type: "meeting", meeting_id: "mt1", code: "abcdef" },
      {
        system_type: "meeting",
        meeting_id: "mt1",
        code: "abcdef",
        title: "",
        host_id: "",
        status: "live",
        duration: 0,
      },
    ],
    [
      "system message of an unknown kind passes through",
      "system",
      { system_type: "member_joined", user_ids: ["u1"], by: { id: "u2" } },
      { system_type: "member_joined", user_ids: ["u1"], by: { id: "u2" } },
    ],
    [
      "unknown message type passes through",
      "location",
      { lat: 37.5, lng: 127, place: { name: "Park", tags: [1, null] } },
      { lat: 37.5, lng: 127, place: { name: "Park", tags: [1, null] } },
    ],
    [
      "link preview in camelCase on a text, forward mark only when true",
      "text",
      {
        linkPreview: { url: "https://a.example", imageUrl: "https://a.example/i.png", siteName: "A" },
        forwarded: "yes",
      },
      {
        link_preview: {
          url: "https://a.example",
          title: "",
          description: "",
          image_url: "https://a.example/i.png",
          site_name: "A",
        },
      },
    ],
  ])("%s", (_case, type, raw, expected) => {
    const metadata = normalizeMessageMetadata(type, raw);
    expect(metadata).toEqual(expected);
    // Normalising what is already normalised changes nothing: the cache keeps normalised records.
    expect(normalizeMessageMetadata(type, metadata)).toEqual(expected);
  });

  it.each([undefined, null, "poll", [1, 2], 5])("metadata %j reads as none", (raw) => {
    expect(normalizeMessage({ id: "m1", type: "poll", metadata: raw })?.metadata).toBeNull();
  });

  it("lets a voter id such as __proto__ be a voter, not the votes' prototype", () => {
    const metadata = normalizeMessageMetadata("poll", JSON.parse('{"votes": {"__proto__": [1], "u1": [0]}}'));
    const votes = metadata?.votes as Record<string, number[]>;
    expect(Object.getPrototypeOf(votes)).toBe(Object.prototype);
    expect(Object.keys(votes).sort()).toEqual(["__proto__", "u1"]);
  });

  it("tells call and meeting records apart from other system metadata", () => {
    expect(normalizeCallRecord({ system_type: "call" })).toBeNull();
    expect(normalizeCallRecord({ callType: "audio" })?.call_type).toBe("audio");
    expect(normalizeMeetingRecord({ system_type: "call", meeting_id: "m" })).toBeNull();
    expect(normalizeMeetingRecord({ system_type: "meeting", status: "ended" })?.status).toBe("ended");
  });

  it("gives open-chat stickers their default size", () => {
    const message = normalizeOpenChatMessage({
      id: "m1",
      type: "sticker",
      metadata: { sticker_id: "s1", pack_id: "p1", image_url: "s.webp", width: 96 },
    });
    expect(message?.metadata).toMatchObject({ width: 96, height: 150 });
  });
});

describe("feature records", () => {
  it.each([
    ["OpenChatStatus without min_age asks 14 years", normalizeOpenChatStatus({ agreed: true }).min_age, 14],
    ["OpenChatStatus keeps a min_age it is given", normalizeOpenChatStatus({ min_age: 19 }).min_age, 19],
    [
      "OpenChatMember without notification shows all",
      normalizeOpenChatMember({ member_id: "m1" })?.notification,
      "all",
    ],
    [
      "OpenChatMember keeps mention",
      normalizeOpenChatMember({ member_id: "m1", notification: "mention" })?.notification,
      "mention",
    ],
    [
      "OpenChatMember with an unknown notification shows all",
      normalizeOpenChatMember({ member_id: "m1", notification: "loud" })?.notification,
      "all",
    ],
    ["MeetingParticipant without mic_on has it on", normalizeMeetingParticipant({ id: "p1" })?.mic_on, true],
    ["MeetingParticipant with cam_on false", normalizeMeetingParticipant({ id: "p1", cam_on: false })?.cam_on, false],
    ["OpenChatRelation of an unknown state is none", normalizeOpenChatRelation({ state: "friends" }).state, "none"],
    [
      "ChannelMySettings without typing switch shows typing",
      normalizeChannelMySettings({}).show_typing_indicator,
      true,
    ],
    [
      "ChannelMySettings with another notification is not muted",
      normalizeChannelMySettings({ notification: "x" }).notification,
      "all",
    ],
    [
      "ChannelMember role other than admin is member",
      normalizeChannelMember({ user_id: "u1", role: "owner" })?.role,
      "member",
    ],
    [
      "Sticker in a pack takes the pack's id",
      normalizeStickerPack({ id: "p1", stickers: [{ id: "s1" }] })?.stickers[0].pack_id,
      "p1",
    ],
  ])("%s", (_case, actual, expected) => {
    expect(actual).toEqual(expected);
  });

  it.each([
    [
      { urls: ["turn:t.example"], username: "u", credential: "c" },
      { urls: ["turn:t.example"], username: "u", credential: "c" },
    ],
    [{ urls: ["turn:t.example"], credential: "c" }, { urls: ["turn:t.example"] }],
    [{ urls: "stun:s.example" }, { urls: ["stun:s.example"] }],
    [{ urls: ["", "stun:s.example", 5] }, { urls: ["stun:s.example", "5"] }],
    [{ urls: [] }, null],
    [{ urls: [""] }, null],
    [{ username: "u" }, null],
  ])("IceServer %j", (raw, expected) => {
    expect(normalizeIceServer(raw)).toEqual(expected);
  });

  it("leaves connected_at out of a call log that has none (a missed incoming call)", () => {
    const log = normalizeCallLog({ id: "l1", caller_id: "u2", connected_at: null });
    expect(log && "connected_at" in log).toBe(false);
    expect(normalizeCallLog({ id: "l1", connected_at: "2024-05-01T10:00:00Z" })?.connected_at).toBe(
      "2024-05-01T10:00:00.000Z",
    );
  });
});

describe("normalised records read again unchanged", () => {
  // The cache keeps normalised records and reads them back through the same functions.
  it.each([
    [
      "Channel",
      normalizeChannel,
      {
        id: "c1",
        type: "group",
        settings: { bot: "yes", theme: "dark" },
        my_settings: { pinned_at: "2024-05-01T10:00:00+09:00", notification: "none" },
        members: [{ user_id: "u1", role: "admin", user: { id: "u1", settings: { notif_chat: false } } }],
        last_message: {
          id: "m2",
          type: "poll",
          created_at: "2024-05-01 10:00:00",
          metadata: { question: "Q", options: ["a", "b"], votes: { u1: [1] }, linkPreview: { url: "https://x" } },
          reply_to: { id: "m1", type: "system", metadata: { callType: "video" } },
          attachments: [{ original_url: "f/a.png", width: "640" }],
          reactions: [{ emoji: "👍", user_ids: ["u1"] }],
        },
      },
    ],
    [
      "OpenChatMessage",
      normalizeOpenChatMessage,
      {
        id: "m1",
        type: "sticker",
        sender: { nickname: "Bo" },
        sender_id: "mem1",
        metadata: { sticker_id: "s1" },
        moderated_by: "owner",
        reply_to: { id: "m0", type: "poll", metadata: { votes: { mem2: [0] } } },
      },
    ],
    [
      "Meeting",
      normalizeMeeting,
      { id: "mt1", participants: [{ id: "p1", mic_on: false }], ice_servers: [{ urls: "stun:s", credential: "c" }] },
    ],
    ["Article", normalizeArticle, { id: "a1", category: { name: "News" }, comments: [{ id: "k1", parent_id: "k0" }] }],
    ["Tenant", normalizeTenant, { id: PERSONAL_TENANT_ID, my_role: "owner" }],
  ])("%s", (_name, normalize: (raw: unknown) => unknown, raw) => {
    const once = normalize(raw);
    expect(once).not.toBeNull();
    expect(normalize(JSON.parse(JSON.stringify(once)))).toEqual(once);
  });
});

describe("result members", () => {
  it.each([
    ["a missing list", readList(undefined, normalizeOpenChatRoom), []],
    ["has_more as a text", readTrue("true"), false],
    ["has_more as a number", readTrue(1), false],
    ["has_more true", readTrue(true), true],
    ["a count as a text", readNumber("12"), 12],
    ["a count in exponent form", readNumber("1e3"), 0],
    ["a count that is not finite", readNumber(Number.POSITIVE_INFINITY), 0],
    ["a text that is a number", readText(42), "42"],
    ["a text that is an object", readText({ a: 1 }), ""],
  ])("%s", (_case, actual, expected) => {
    expect(actual).toEqual(expected);
  });
});

describe("RpcError", () => {
  it.each([
    [{ code: 404, message: "not found" }, "RPC Error 404: not found", undefined, undefined],
    [
      { code: 409, message: "full", reason: "channel_full", details: { cap: 100, scope: "workspace" } },
      "RPC Error 409: full",
      "channel_full",
      { cap: 100, scope: "workspace" },
    ],
    [{ code: 0, message: "" }, "RPC Error 0: ", undefined, undefined],
  ])("%j", (body, text, reason, details) => {
    const error = new RpcError(body);
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe("RpcError");
    expect(error.message).toBe(text);
    expect(String(error)).toBe(`RpcError: ${text}`);
    expect([error.code, error.reason, error.details]).toEqual([body.code, reason, details]);
  });

  it("tells a reason apart", () => {
    const error = new RpcError({ code: 403, message: "closed", reason: "open_chat_closed" });
    expect(error.hasReason("open_chat_closed")).toBe(true);
    expect(error.hasReason("open_chat_banned")).toBe(false);
  });

  it.each([
    [null, { code: 0, message: "" }],
    ["boom", { code: 0, message: "" }],
    [
      { code: "429", message: 5, reason: "rate_limited", details: [1] },
      { code: 429, message: "5", reason: "rate_limited" },
    ],
    [
      { code: 500, message: "x", reason: null, details: { a: 1 } },
      { code: 500, message: "x", details: { a: 1 } },
    ],
  ])("reads the error body %j", (raw, expected) => {
    expect(normalizeRpcErrorBody(raw)).toEqual(expected);
  });
});

describe("catalogue", () => {
  it.each([
    ["methods", RPC_METHOD_NAMES, 150],
    ["push types", RPC_PUSH_TYPES, 62],
  ])("lists %s once each", (_kind, names: readonly string[], count) => {
    expect(names).toHaveLength(count);
    expect(new Set(names).size).toBe(count);
  });
});
