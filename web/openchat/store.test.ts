// @vitest-environment happy-dom
/**
 * The open-chat store over a scripted server link: the status and its
 * failures, the lists and the order their answers may write in, the push
 * fan-out, and what the operations send.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RpcError } from "../server/rpcError";
import type { PushFrame } from "../server/rpcCatalogue";
import {
  bindOpenChatLink,
  getOpenChatState,
  OPEN_CHAT_NEW_FLAG_KEY,
  onOpenChatPush,
  openChatStore,
  readOpenChatNewFlag,
  startOpenChatPush,
  type OpenChatLink,
} from "./store";

const ROOM_A = "aaaaaaaa-0000-4000-8000-000000000001";
const ROOM_B = "aaaaaaaa-0000-4000-8000-000000000002";
const REQUEST = "cccccccc-0000-4000-8000-000000000001";
const DM = "dddddddd-0000-4000-8000-000000000001";

/** A value, an Error to refuse with, or a function giving either (or a promise). */
type Answer = unknown;

interface Call {
  method: string;
  params: unknown;
}

/** A server whose answers the test sets per method: a value, an error to throw, or a promise it settles itself. */
const server = {
  calls: [] as Call[],
  answers: new Map<string, Answer>(),
  pushListeners: [] as ((push: PushFrame) => void)[],
  fetch: (() => Promise.reject(new Error("no HTTP here"))) as OpenChatLink["fetch"],
  callsOf(method: string): Call[] {
    return this.calls.filter((call) => call.method === method);
  },
};

function answer(method: string, value: Answer): void {
  server.answers.set(method, value);
}

function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

const rpc = ((method: string, params?: unknown) => {
  server.calls.push({ method, params });
  const scripted = server.answers.get(method);
  try {
    const value = typeof scripted === "function" ? (scripted as () => unknown)() : scripted;
    if (value instanceof Error) return Promise.reject(value);
    return Promise.resolve(value ?? {});
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
}) as OpenChatLink["rpc"];

bindOpenChatLink({
  rpc,
  onPush: (listener) => {
    server.pushListeners.push(listener);
    return () => {};
  },
  fetch: (url, init) => server.fetch(url, init),
});
startOpenChatPush();
// A second start must not subscribe twice.
startOpenChatPush();

function push(type: string, payload?: unknown): void {
  for (const listener of server.pushListeners) listener({ type, payload } as PushFrame);
}

const room = (id: string, name = "Room") => ({ id, name, member_count: 2 });
const request = (id: string) => ({ id, from: { nickname: "Pat" }, room: { name: "Room" } });

async function agreedUser(): Promise<void> {
  answer("openChatStatus", { agreed: true, show_new: false });
  await openChatStore.loadStatus();
}

/** Lets every settled answer reach the store. */
const settle = () => new Promise((done) => setTimeout(done, 0));

beforeEach(() => {
  openChatStore.reset();
  server.calls = [];
  server.answers.clear();
  server.fetch = () => Promise.reject(new Error("no HTTP here"));
  localStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("loadStatus", () => {
  it("stores the status, clears unavailable and mirrors show_new into local storage", async () => {
    answer("openChatStatus", new RpcError({ code: 403, message: "off" }));
    await openChatStore.loadStatus();
    expect(getOpenChatState().unavailable).toBe(true);

    answer("openChatStatus", { agreed: false, show_new: true, phone_verified: true });
    await openChatStore.loadStatus();
    expect(getOpenChatState()).toMatchObject({ unavailable: false, status: { agreed: false, show_new: true } });
    expect(localStorage.getItem(OPEN_CHAT_NEW_FLAG_KEY)).toBe("1");
    expect(readOpenChatNewFlag()).toBe(true);

    answer("openChatStatus", { agreed: true, show_new: false });
    await openChatStore.loadStatus();
    expect(localStorage.getItem(OPEN_CHAT_NEW_FLAG_KEY)).toBe("0");
    expect(readOpenChatNewFlag()).toBe(false);
  });

  it.each([
    ["a timeout keeps the previous status", new Error("RPC timeout: openChatStatus"), false],
    ["a refusal marks the feature unavailable", new RpcError({ code: 404, message: "unknown method" }), true],
    ["a dropped connection marks it unavailable", new Error("Disconnected"), true],
  ])("%s", async (_name, error, unavailable) => {
    await agreedUser();
    answer("openChatStatus", error);
    await openChatStore.loadStatus();
    expect(getOpenChatState().unavailable).toBe(unavailable);
    expect(getOpenChatState().status?.agreed).toBe(true);
  });
});

describe("refresh", () => {
  it("sends nothing before the user agreed", async () => {
    await openChatStore.refresh();
    answer("openChatStatus", { agreed: false });
    await openChatStore.loadStatus();
    await openChatStore.refresh();
    expect(server.calls.map((call) => call.method)).toEqual(["openChatStatus"]);
  });

  it("replaces each list that answers and keeps the one that fails", async () => {
    await agreedUser();
    answer("openChatMyRooms", { rooms: [room(ROOM_A), { name: "no id" }] });
    answer("openChatMyDMs", { dms: [{ id: DM, peer: { nickname: "Pat" } }] });
    answer("openChatInbox", { requests: [request(REQUEST)], sent: [request(ROOM_B)] });
    await openChatStore.refresh();
    expect(getOpenChatState().rooms.map((r) => r.id)).toEqual([ROOM_A]);
    expect(getOpenChatState().dms.map((d) => d.id)).toEqual([DM]);
    expect(getOpenChatState().requests.map((r) => r.id)).toEqual([REQUEST]);
    expect(getOpenChatState().sentRequests.map((r) => r.id)).toEqual([ROOM_B]);

    answer("openChatMyRooms", new Error("RPC Error 500: down"));
    answer("openChatMyDMs", { dms: [] });
    await expect(openChatStore.refresh()).resolves.toBeUndefined();
    expect(getOpenChatState().rooms.map((r) => r.id)).toEqual([ROOM_A]);
    expect(getOpenChatState().dms).toEqual([]);
  });

  it("drops an older refresh's answer that arrives after a later one's", async () => {
    await agreedUser();
    const older = deferred();
    answer("openChatMyRooms", () => older.promise);
    const first = openChatStore.refresh();
    // The user left ROOM_A: the later refresh no longer lists it.
    answer("openChatMyRooms", { rooms: [room(ROOM_B)] });
    await openChatStore.refresh();
    older.resolve({ rooms: [room(ROOM_A), room(ROOM_B)] });
    await first;
    expect(getOpenChatState().rooms.map((r) => r.id)).toEqual([ROOM_B]);
  });

  it("still writes an older answer that arrives first, and the later one after it", async () => {
    await agreedUser();
    const older = deferred();
    const later = deferred();
    answer("openChatMyRooms", () => older.promise);
    const first = openChatStore.refresh();
    answer("openChatMyRooms", () => later.promise);
    const second = openChatStore.refresh();
    older.resolve({ rooms: [room(ROOM_A)] });
    await first;
    expect(getOpenChatState().rooms.map((r) => r.id)).toEqual([ROOM_A]);
    later.resolve({ rooms: [room(ROOM_B)] });
    await second;
    expect(getOpenChatState().rooms.map((r) => r.id)).toEqual([ROOM_B]);
  });

  it("never lets an answer started before a reset into the next user's state", async () => {
    await agreedUser();
    const previousUser = deferred();
    const previousStatus = deferred();
    answer("openChatMyRooms", () => previousUser.promise);
    const stale = openChatStore.refresh();
    answer("openChatStatus", () => previousStatus.promise);
    const staleStatus = openChatStore.loadStatus();

    openChatStore.reset();
    answer("openChatStatus", { agreed: false });
    await openChatStore.loadStatus();
    previousUser.resolve({ rooms: [room(ROOM_A)] });
    previousStatus.resolve({ agreed: true });
    await Promise.all([stale, staleStatus]);
    expect(getOpenChatState().rooms).toEqual([]);
    expect(getOpenChatState().status?.agreed).toBe(false);
  });

  it("does not bring back a request answered while an earlier refresh was under way", async () => {
    await agreedUser();
    answer("openChatInbox", { requests: [request(REQUEST)] });
    await openChatStore.refresh();
    const underWay = deferred();
    answer("openChatInbox", () => underWay.promise);
    const early = openChatStore.refresh();

    // The refresh after the answer hangs too: only the removal keeps the list right.
    const afterAnswer = deferred();
    answer("openChatInbox", () => afterAnswer.promise);
    answer("openChatRespondRequest", { dm: { id: DM } });
    const answered = openChatStore.respond(REQUEST, true);
    await settle();
    expect(getOpenChatState().requests).toEqual([]);
    underWay.resolve({ requests: [request(REQUEST)] });
    await early;
    expect(getOpenChatState().requests).toEqual([]);
    afterAnswer.resolve({ requests: [] });
    await expect(answered).resolves.toBe(DM);
  });
});

describe("push routing", () => {
  it("hands every open-chat push to the listeners in order, payload {} when absent", () => {
    const seen: string[] = [];
    const stopFirst = onOpenChatPush((type, payload) => seen.push(`1 ${type} ${JSON.stringify(payload)}`));
    const stopSecond = onOpenChatPush(() => {
      throw new Error("a broken screen");
    });
    const stopThird = onOpenChatPush((type) => seen.push(`3 ${type}`));
    push("open_chat.typing", { room_id: ROOM_A, typing: true });
    push("open_chat.left");
    push("message.new", { message: {} });
    stopFirst();
    push("open_chat.banner", "not an object");
    stopSecond();
    stopThird();
    expect(seen).toEqual([
      `1 open_chat.typing {"room_id":"${ROOM_A}","typing":true}`,
      "3 open_chat.typing",
      "1 open_chat.left {}",
      "3 open_chat.left",
      "3 open_chat.banner",
    ]);
  });

  it.each([
    ["open_chat.message_new", true],
    ["open_chat.request_new", true],
    ["open_chat.kicked", true],
    ["open_chat.read", true],
    ["open_chat.typing", false],
    ["open_chat.message_updated", false],
    ["open_chat.member_joined", false],
    ["open_chat.banner", false],
  ])("%s refreshes the lists: %s", async (type, refreshes) => {
    await agreedUser();
    push(type, { room_id: ROOM_A });
    await settle();
    expect(server.callsOf("openChatMyRooms")).toHaveLength(refreshes ? 1 : 0);
  });
});

describe("operations", () => {
  it.each([
    ["an empty query", "", { offset: 0, limit: 30, language: "en" }],
    ["a query in spaces", "  abc ", { offset: 30, limit: 30, language: "en", query: "abc" }],
  ])("browse with %s", async (_name, query, params) => {
    answer("openChatBrowse", { rooms: [room(ROOM_A)], has_more: "yes" });
    const offset = params.offset;
    await expect(openChatStore.browse(query, offset)).resolves.toMatchObject({
      rooms: [{ id: ROOM_A }],
      hasMore: false,
    });
    expect(server.calls).toEqual([{ method: "openChatBrowse", params }]);
  });

  it("browse reports has_more only when it is exactly true, and lets a refusal through", async () => {
    answer("openChatBrowse", { rooms: [], has_more: true });
    await expect(openChatStore.browse("", 0)).resolves.toEqual({ rooms: [], hasMore: true });
    answer("openChatBrowse", new RpcError({ code: 500, message: "x" }));
    await expect(openChatStore.browse("", 0)).rejects.toBeInstanceOf(RpcError);
  });

  it.each([
    ["detail in spaces is left out", "   ", { reason: "spam", room_id: ROOM_A, member_id: "m-1" }],
    ["detail is trimmed", "  rude \n", { reason: "spam", detail: "rude", room_id: ROOM_A, member_id: "m-1" }],
  ])("report: %s", async (_name, detail, params) => {
    answer("openChatReport", { already: true });
    await expect(openChatStore.report({ roomId: ROOM_A, memberId: "m-1" }, "spam", detail)).resolves.toBe(true);
    expect(server.calls).toEqual([{ method: "openChatReport", params }]);
  });

  it("alreadyReported checks with the given ids and reads any failure as not reported", async () => {
    answer("openChatReport", { already: true });
    await expect(openChatStore.alreadyReported({ messageId: "msg-1", requestId: REQUEST })).resolves.toBe(true);
    expect(server.calls[0]?.params).toEqual({ check: true, message_id: "msg-1", request_id: REQUEST });
    answer("openChatReport", new RpcError({ code: 429, message: "x", reason: "open_chat_report_limit" }));
    await expect(openChatStore.alreadyReported({ roomId: ROOM_A })).resolves.toBe(false);
  });

  it("join and create refresh the lists; create answers the new room's id", async () => {
    await agreedUser();
    answer("openChatMyRooms", { rooms: [room(ROOM_A)] });
    await openChatStore.join(ROOM_A, "Kim");
    expect(getOpenChatState().rooms.map((r) => r.id)).toEqual([ROOM_A]);

    answer("openChatCreateRoom", { room: room(ROOM_B) });
    answer("openChatMyRooms", { rooms: [room(ROOM_A), room(ROOM_B)] });
    server.calls = [];
    await expect(openChatStore.createRoom("Name", "", "ko", "Kim")).resolves.toBe(ROOM_B);
    expect(server.calls.map((call) => call.method)).toEqual([
      "openChatCreateRoom",
      "openChatStatus",
      "openChatMyRooms",
      "openChatMyDMs",
      "openChatInbox",
    ]);
    expect(getOpenChatState().rooms).toHaveLength(2);
  });

  it("join lets the refusal through with its reason", async () => {
    answer("openChatJoin", new RpcError({ code: 409, message: "x", reason: "open_chat_nickname_taken" }));
    await expect(openChatStore.join(ROOM_A, "Kim")).rejects.toMatchObject({ reason: "open_chat_nickname_taken" });
  });

  it("respond answers null without a DM and lets a refusal through, keeping the request", async () => {
    await agreedUser();
    answer("openChatInbox", { requests: [request(REQUEST)] });
    await openChatStore.refresh();
    answer("openChatRespondRequest", {});
    answer("openChatInbox", { requests: [request(REQUEST)] });
    await expect(openChatStore.respond(REQUEST, false)).resolves.toBeNull();

    answer("openChatRespondRequest", new RpcError({ code: 404, message: "gone" }));
    await expect(openChatStore.respond(REQUEST, true)).rejects.toBeInstanceOf(RpcError);
    expect(getOpenChatState().requests.map((r) => r.id)).toEqual([REQUEST]);
  });

  it.each([
    ["relation", () => openChatStore.relation(ROOM_A, "m-1"), { state: "none", dm_id: "", request_id: "" }],
    ["blockList", () => openChatStore.blockList(), []],
    ["unblock", () => openChatStore.unblock("b-1"), false],
  ])("%s answers its fallback on any error", async (_name, run, fallback) => {
    for (const method of ["openChatRelation", "openChatBlockList", "openChatUnblock"])
      answer(method, new RpcError({ code: 500, message: "x" }));
    await expect(run()).resolves.toEqual(fallback);
  });

  it("setRequestsOff re-reads the status even when the change fails", async () => {
    answer("openChatSetRequestsOff", new RpcError({ code: 500, message: "x" }));
    answer("openChatStatus", { agreed: true, requests_off: false });
    await openChatStore.setRequestsOff(true);
    expect(server.calls.map((call) => call.method)).toEqual(["openChatSetRequestsOff", "openChatStatus"]);
    expect(getOpenChatState().status?.requests_off).toBe(false);
  });

  it("agree reads the status and loads the lists", async () => {
    answer("openChatStatus", { agreed: true });
    answer("openChatMyRooms", { rooms: [room(ROOM_A)] });
    await openChatStore.agree();
    expect(getOpenChatState().rooms.map((r) => r.id)).toEqual([ROOM_A]);
  });

  it("attaching a photo never fails the join: an upload failure is logged", async () => {
    await expect(openChatStore.attachMyPhoto(ROOM_A, "Kim", new Blob(["x"]))).resolves.toBeUndefined();
    await expect(openChatStore.attachRoomPhoto(ROOM_A, "N", "", "ko", new Blob(["x"]))).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith("[OpenChat] attach my photo failed", expect.any(Error));
    expect(console.error).toHaveBeenCalledWith("[OpenChat] attach room photo failed", expect.any(Error));
    expect(server.callsOf("openChatUpdateMyProfile")).toEqual([]);
  });

  it.each([
    ["my photo", "open_chat_avatar", "openChatUpdateMyProfile", { room_id: ROOM_A, nickname: "Kim" }],
    [
      "the room's photo",
      "open_chat_room",
      "openChatUpdateRoom",
      { room_id: ROOM_A, name: "N", description: "D", language: "ko" },
    ],
  ])("attaching %s uploads it under a fresh name and saves its path", async (_name, type, method, params) => {
    await agreedUser();
    const presigned: unknown[] = [];
    server.fetch = (url, init) => {
      if (url.endsWith("/presign")) {
        presigned.push(typeof init?.body === "string" ? JSON.parse(init.body) : null);
        return Promise.resolve(Response.json({ upload_url: "https://objects.test/1", file_path: "oc/p.jpg" }));
      }
      return Promise.resolve(Response.json({}));
    };
    const blob = new Blob(["x"], { type: "image/jpeg" });
    await (type === "open_chat_avatar"
      ? openChatStore.attachMyPhoto(ROOM_A, "Kim", blob)
      : openChatStore.attachRoomPhoto(ROOM_A, "N", "D", "ko", blob));
    const freshName: unknown = expect.stringMatching(/^p_[0-9a-f-]{8}\.jpg$/);
    expect(presigned).toEqual([{ filename: freshName, channel_id: ROOM_A, type }]);
    expect(server.callsOf(method)).toEqual([{ method, params: { ...params, avatar_path: "oc/p.jpg" } }]);
    expect(server.callsOf("openChatMyRooms")).toHaveLength(1);
  });
});
