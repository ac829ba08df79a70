/**
 * What each notifying push makes the user notice, as tables: the sound, whether a
 * notification is made and whether it goes straight to a toast, and its id, texts and
 * where its click leads.
 */
import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import type { RpcPushes } from "../../server/rpcCatalogue";
import { normalizeUser, type User, type UserSettings } from "../../server/records";
import { channel, ME, named } from "../../widgets/testing/channels";
import { PERSONAL_TENANT_ID } from "../appContext";
import { decideBoardArticle, decideBoardComment } from "./boardDecisions";
import { decideMessageNew, decideOpenChatBanner } from "./chatDecisions";
import type { NotifySituation } from "./decision";
import { notificationEnabled, type NotificationKind } from "./gates";

const NORTHWIND = "22222222-0000-4000-8000-000000000002";

function me(settings?: Partial<UserSettings>): User {
  const user = normalizeUser({ id: ME, nickname: "Myself", ...(settings && { settings }) });
  if (user === null) throw new Error("the fixture user did not normalise");
  return user;
}

const DIRECT = channel("direct", { id: "c-bob" }, named("Bob"));
const GROUP = channel("group", { id: "c-team", name: "Team" }, named("Bob", "Carol"));
const UNTITLED = channel("group", { id: "c-untitled", name: "" }, named("Bob", "Carol"));
const MUTED = channel("group", {
  id: "c-muted",
  name: "Muted",
  my_settings: { notification: "none" },
});

function situation(fields: Partial<NotifySituation> = {}): NotifySituation {
  return {
    user: me(),
    channels: [DIRECT, GROUP, UNTITLED, MUTED],
    currentWorkspaceId: PERSONAL_TENANT_ID,
    openChannelId: null,
    openChatRoomId: null,
    active: false,
    ...fields,
  };
}

beforeAll(() => initTranslator("en"));

describe("notificationEnabled", () => {
  it.each<[string, Partial<UserSettings> | undefined, NotificationKind, boolean]>([
    ["no settings at all", undefined, "notif_chat", true],
    ["every switch on", {}, "notif_board_comment", true],
    ["master switch off", { notifications_enabled: false }, "notif_chat", false],
    [
      "master off wins over the kind",
      { notifications_enabled: false, notif_board_article: true },
      "notif_board_article",
      false,
    ],
    ["the kind off", { notif_chat: false }, "notif_chat", false],
    ["another kind off", { notif_board_article: false }, "notif_board_comment", true],
  ])("%s", (_, settings, kind, expected) => {
    expect(notificationEnabled(me(settings), kind)).toBe(expected);
  });
});

type MessagePush = RpcPushes["message.new"];

function messagePush(fields: Record<string, unknown> = {}, tenantId?: string): MessagePush {
  return {
    message: {
      id: "m-1",
      channel_id: "c-bob",
      sender_id: "u-Bob",
      sender: { id: "u-Bob", nickname: "Bob" },
      type: "text",
      content: "hello",
      ...fields,
    },
    ...(tenantId === undefined ? {} : { tenant_id: tenantId }),
  };
}

describe("message.new", () => {
  it.each<[string, MessagePush, Partial<NotifySituation>, { sound: boolean; notified: boolean; inApp?: boolean }]>([
    ["hidden window: desktop first", messagePush(), {}, { sound: true, notified: true, inApp: false }],
    [
      "in front, another channel open: toast",
      messagePush(),
      { active: true, openChannelId: "c-team" },
      { sound: true, notified: true, inApp: true },
    ],
    [
      "in front with that channel open: sound only",
      messagePush(),
      { active: true, openChannelId: "c-bob" },
      { sound: true, notified: false },
    ],
    [
      "that channel open but the window hidden",
      messagePush(),
      { openChannelId: "c-bob" },
      { sound: true, notified: true, inApp: false },
    ],
    ["a muted channel: sound only", messagePush({ channel_id: "c-muted" }), {}, { sound: true, notified: false }],
    [
      "an unlisted channel counts as not muted",
      messagePush({ channel_id: "c-elsewhere" }),
      {},
      { sound: true, notified: true, inApp: false },
    ],
    [
      "another workspace",
      messagePush({ channel_id: "c-nw" }, NORTHWIND),
      {},
      { sound: true, notified: true, inApp: false },
    ],
    [
      "the user's own message",
      messagePush({ sender_id: ME, sender: { id: ME, nickname: "Myself" } }),
      {},
      { sound: false, notified: false },
    ],
    ["a system message", messagePush({ type: "system" }), {}, { sound: false, notified: false }],
    [
      "notifications switched off: sound only",
      messagePush(),
      { user: me({ notifications_enabled: false }) },
      { sound: true, notified: false },
    ],
    [
      "chat notifications switched off: sound only",
      messagePush(),
      { user: me({ notif_chat: false }) },
      { sound: true, notified: false },
    ],
    [
      "board switches do not silence chats",
      messagePush(),
      { user: me({ notif_board_article: false, notif_board_comment: false }) },
      { sound: true, notified: true, inApp: false },
    ],
  ])("%s", (_, push, fields, expected) => {
    const decision = decideMessageNew(push, situation(fields));
    expect(decision.sound).toBe(expected.sound);
    expect(decision.item !== undefined).toBe(expected.notified);
    if (expected.notified) expect(decision.inApp).toBe(expected.inApp);
  });

  it.each<[string, MessagePush, { title: string; body: string }]>([
    ["direct: the sender's name over the text", messagePush(), { title: "Bob", body: "hello" }],
    [
      "group: the channel's name, the sender before the text",
      messagePush({ channel_id: "c-team" }),
      { title: "Team", body: "Bob: hello" },
    ],
    [
      "untitled group: named by its members",
      messagePush({ channel_id: "c-untitled" }),
      { title: "Bob, Carol", body: "Bob: hello" },
    ],
    ["unlisted channel: as a direct one", messagePush({ channel_id: "c-elsewhere" }), { title: "Bob", body: "hello" }],
    ["no sender name", messagePush({ sender: null }), { title: "Unknown", body: "hello" }],
    ["image", messagePush({ type: "image", content: "caption" }), { title: "Bob", body: "📷 Photo" }],
    ["album", messagePush({ type: "album" }), { title: "Bob", body: "📷 Photo" }],
    ["video", messagePush({ type: "video" }), { title: "Bob", body: "🎬 Video" }],
    ["file in a group", messagePush({ type: "file", channel_id: "c-team" }), { title: "Team", body: "Bob: 📄 File" }],
    ["encrypted", messagePush({ type: "e2e", content: "ciphertext" }), { title: "Bob", body: "🔒 Encrypted message" }],
    ["sticker keeps its emoji", messagePush({ type: "sticker", content: "🐱" }), { title: "Bob", body: "🐱" }],
  ])("%s", (_, push, texts) => {
    expect(decideMessageNew(push, situation()).item).toMatchObject(texts);
  });

  it.each<[string, string | undefined, string, string | undefined]>([
    ["the current workspace: no switch", PERSONAL_TENANT_ID, PERSONAL_TENANT_ID, undefined],
    ["no tenant id means the personal workspace", undefined, PERSONAL_TENANT_ID, undefined],
    ["another workspace: switch to it", NORTHWIND, PERSONAL_TENANT_ID, NORTHWIND],
    ["a personal-workspace message while Northwind is current", undefined, NORTHWIND, PERSONAL_TENANT_ID],
  ])("a click opens the channel; %s", (_, tenantId, current, workspaceId) => {
    const decision = decideMessageNew(messagePush({ id: "m-9" }, tenantId), situation({ currentWorkspaceId: current }));
    expect(decision.item?.id).toBe("msg-m-9");
    expect(decision.item?.open).toEqual({
      kind: "channel",
      channelId: "c-bob",
      ...(workspaceId === undefined ? {} : { workspaceId }),
    });
  });
});

type BannerPush = RpcPushes["open_chat.banner"];

function roomMessage(fields: Record<string, unknown> = {}, banner: Partial<BannerPush> = {}): BannerPush {
  return {
    kind: "message",
    room_id: "r-1",
    room_name: "Hikers",
    sender_name: "Dana",
    is_dm: false,
    message: { id: "om-1", type: "text", content: "hi all", sender: { id: "mem-1", nickname: "Dana N" }, ...fields },
    ...banner,
  };
}

describe("open_chat.banner", () => {
  it.each<[string, BannerPush, Partial<NotifySituation>, { sound: boolean; notified: boolean; inApp?: boolean }]>([
    ["hidden window", roomMessage(), {}, { sound: true, notified: true, inApp: false }],
    [
      "in front, another room on screen: toast",
      roomMessage(),
      { active: true, openChatRoomId: "r-2" },
      { sound: true, notified: true, inApp: true },
    ],
    [
      "in front with that room on screen: neither sound nor toast",
      roomMessage(),
      { active: true, openChatRoomId: "r-1" },
      { sound: false, notified: false },
    ],
    [
      "that room on screen but the window hidden",
      roomMessage(),
      { openChatRoomId: "r-1" },
      { sound: true, notified: true, inApp: false },
    ],
    [
      "notifications off: no sound either",
      roomMessage(),
      { user: me({ notifications_enabled: false }) },
      { sound: false, notified: false },
    ],
    [
      "chat notifications off: no sound either",
      roomMessage(),
      { user: me({ notif_chat: false }) },
      { sound: false, notified: false },
    ],
    ["no message id", roomMessage({ id: undefined }), {}, { sound: false, notified: false }],
    ["no room id", roomMessage({}, { room_id: undefined }), {}, { sound: false, notified: false }],
    [
      "a request: notified without a sound",
      { kind: "request", request_id: "q-1", sender_name: "Eve", room_name: "Hikers" },
      {},
      { sound: false, notified: true, inApp: false },
    ],
    [
      "a request in front: toast",
      { kind: "request", request_id: "q-1" },
      { active: true },
      { sound: false, notified: true, inApp: true },
    ],
    [
      "a request switched off",
      { kind: "request", request_id: "q-1" },
      { user: me({ notif_chat: false }) },
      { sound: false, notified: false },
    ],
  ])("%s", (_, push, fields, expected) => {
    const decision = decideOpenChatBanner(push, situation(fields));
    expect(decision.sound).toBe(expected.sound);
    expect(decision.item !== undefined).toBe(expected.notified);
    if (expected.notified) expect(decision.inApp).toBe(expected.inApp);
  });

  it.each<[string, BannerPush, { id: string; title: string; body: string }]>([
    ["a room: its name over sender and text", roomMessage(), { id: "oc-om-1", title: "Hikers", body: "Dana: hi all" }],
    [
      "a direct conversation: the sender over the text",
      roomMessage({}, { is_dm: true }),
      { id: "oc-om-1", title: "Dana", body: "hi all" },
    ],
    ["a room without a name", roomMessage({}, { room_name: "" }), { id: "oc-om-1", title: "Dana", body: "hi all" }],
    [
      "no sender name: the message sender's nickname",
      roomMessage({}, { sender_name: "" }),
      { id: "oc-om-1", title: "Hikers", body: "Dana N: hi all" },
    ],
    [
      "no name anywhere",
      roomMessage({ sender: null }, { sender_name: undefined, is_dm: true }),
      { id: "oc-om-1", title: "Unknown", body: "hi all" },
    ],
    ["image", roomMessage({ type: "image" }), { id: "oc-om-1", title: "Hikers", body: "Dana: 📷 Photo" }],
    ["album", roomMessage({ type: "album" }, { is_dm: true }), { id: "oc-om-1", title: "Dana", body: "📷 Photo" }],
    [
      "sticker",
      roomMessage({ type: "sticker", content: "🐱" }),
      { id: "oc-om-1", title: "Hikers", body: "Dana: Sticker" },
    ],
    ["poll", roomMessage({ type: "poll" }), { id: "oc-om-1", title: "Hikers", body: "Dana: Poll" }],
    [
      "a request",
      { kind: "request", request_id: "q-1", sender_name: "Eve", room_name: "Hikers" },
      { id: "ocr-q-1", title: "Eve", body: "Wants to DM you from Hikers" },
    ],
    [
      "a request with no names",
      { kind: "request", request_id: "q-2" },
      { id: "ocr-q-2", title: "Unknown", body: "Wants to DM you from " },
    ],
  ])("%s", (_, push, texts) => {
    expect(decideOpenChatBanner(push, situation()).item).toMatchObject(texts);
  });

  it("a click opens the room, or the request inbox", () => {
    expect(decideOpenChatBanner(roomMessage(), situation()).item?.open).toEqual({
      kind: "openChatRoom",
      roomId: "r-1",
    });
    const request = decideOpenChatBanner({ kind: "request", request_id: "q-1" }, situation());
    expect(request.item?.open).toEqual({ kind: "openChatRequests" });
  });
});

type CommentPush = RpcPushes["board.comment.created"];

function comment(fields: Partial<CommentPush> = {}): CommentPush {
  return {
    comment_id: "bc-1",
    article_id: "ba-1",
    author_id: "u-Bob",
    author_name: "Bob",
    article_author_id: ME,
    parent_author_id: "",
    article_title: "Trip plan",
    content: "count me in",
    channel_id: "c-team",
    ...fields,
  };
}

type ArticlePush = RpcPushes["board.article.created"];

function article(fields: Partial<ArticlePush> = {}): ArticlePush {
  return {
    article_id: "ba-7",
    author_id: "u-Bob",
    author_name: "Bob",
    article_title: "Minutes",
    content: "see inside",
    channel_id: "c-team",
    ...fields,
  };
}

describe("board pushes", () => {
  it.each<[string, CommentPush, Partial<NotifySituation>, { title: string; body: string } | null]>([
    ["a comment on the user's article", comment(), {}, { title: "Trip plan", body: "Bob's comment: count me in" }],
    [
      "a reply to the user's comment on someone else's article",
      comment({ article_author_id: "u-Carol", parent_author_id: ME }),
      {},
      { title: "Trip plan", body: "Bob's reply: count me in" },
    ],
    [
      "a reply to the user's comment on the user's own article",
      comment({ parent_author_id: ME }),
      {},
      { title: "Trip plan", body: "Bob's reply: count me in" },
    ],
    [
      "neither the article nor the parent is the user's",
      comment({ article_author_id: "u-Carol", parent_author_id: "u-Dan" }),
      {},
      null,
    ],
    ["the user's own comment", comment({ author_id: ME }), {}, null],
    [
      "no content, no title, no name",
      comment({ content: "", article_title: "", author_name: "" }),
      {},
      { title: "Board", body: "Unknown's comment" },
    ],
    ["comment notifications off", comment(), { user: me({ notif_board_comment: false }) }, null],
    ["notifications off", comment(), { user: me({ notifications_enabled: false }) }, null],
    [
      "post notifications off do not matter",
      comment(),
      { user: me({ notif_board_article: false }) },
      { title: "Trip plan", body: "Bob's comment: count me in" },
    ],
    [
      "in front it is still the desktop's first",
      comment(),
      { active: true },
      { title: "Trip plan", body: "Bob's comment: count me in" },
    ],
  ])("comment: %s", (_, push, fields, texts) => {
    const decision = decideBoardComment(push, situation(fields));
    expect(decision.sound).toBe(false);
    expect(decision.inApp).toBeUndefined();
    if (texts === null) expect(decision.item).toBeUndefined();
    else expect(decision.item).toMatchObject({ id: "board-bc-1", ...texts });
  });

  it.each<[string, ArticlePush, Partial<NotifySituation>, { title: string; body: string } | null]>([
    ["someone else's post", article(), {}, { title: "Minutes", body: "Bob's post: see inside" }],
    ["no content", article({ content: "" }), {}, { title: "Minutes", body: "Bob's post" }],
    ["the user's own post", article({ author_id: ME }), {}, null],
    ["post notifications off", article(), { user: me({ notif_board_article: false }) }, null],
    ["notifications off", article(), { user: me({ notifications_enabled: false }) }, null],
  ])("post: %s", (_, push, fields, texts) => {
    const decision = decideBoardArticle(push, situation(fields));
    expect(decision.sound).toBe(false);
    if (texts === null) expect(decision.item).toBeUndefined();
    else expect(decision.item).toMatchObject({ id: "board-article-ba-7", ...texts });
  });

  it("a click opens the board's channel without a workspace switch, when there is one", () => {
    const target = { kind: "channel", channelId: "c-team" };
    expect(decideBoardComment(comment(), situation({ currentWorkspaceId: NORTHWIND })).item?.open).toEqual(target);
    expect(decideBoardArticle(article(), situation()).item?.open).toEqual(target);
    expect(decideBoardArticle(article({ channel_id: "" }), situation()).item?.open).toBeUndefined();
  });
});
