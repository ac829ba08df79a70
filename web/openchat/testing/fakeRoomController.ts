// A room controller the view tests set up by hand: its state is a plain
// record, every operation is logged and answers a harmless default unless
// the test gives its own. Test-only: shipped code never imports this.
import type { OpenChatMember, OpenChatMessage, OpenChatRoom } from "../../server/featureRecords";
import type { OpenChatRoomController } from "../types";

export type LoggedCall = [operation: string, ...args: unknown[]];

export type FakeRoomController = OpenChatRoomController & { calls: LoggedCall[] };

export const ME_ID = "m-me";
export const ROOM_ID = "room-1";

export function member(fields: Partial<OpenChatMember> = {}): OpenChatMember {
  return { member_id: ME_ID, nickname: "Me", avatar_url: null, role: "member", notification: "all", ...fields };
}

export function room(fields: Partial<OpenChatRoom> = {}): OpenChatRoom {
  return {
    id: ROOM_ID,
    name: "Harbour Lounge",
    description: "",
    language: "en",
    avatar_url: null,
    member_count: 2,
    max_members: 100,
    owner: { nickname: "Owner" },
    official: false,
    closed: false,
    is_member: true,
    me: member(),
    unread_count: 0,
    ...fields,
  };
}

let sequence = 0;

export function message(fields: Partial<OpenChatMessage> = {}): OpenChatMessage {
  sequence += 1;
  const senderId = fields.sender_id ?? "m-bob";
  return {
    id: `msg-${sequence}`,
    sender_id: senderId,
    sender: { id: senderId, nickname: senderId === ME_ID ? "Me" : "Bob", avatar_url: null },
    type: "text",
    content: `text ${sequence}`,
    metadata: null,
    attachments: [],
    reactions: [],
    reply_to: null,
    created_at: "2031-03-04T10:00:00.000Z",
    ...fields,
  };
}

export function fakeRoomController(state: Partial<OpenChatRoomController> = {}): FakeRoomController {
  const calls: LoggedCall[] = [];
  const logged =
    <A extends unknown[], R>(name: string, answer: (...args: A) => R) =>
    (...args: A): R => {
      calls.push([name, ...args]);
      return answer(...args);
    };
  const done = () => Promise.resolve();
  const yes = () => Promise.resolve(true);
  const base: OpenChatRoomController = {
    roomId: ROOM_ID,
    isDM: false,
    room: room(),
    dm: null,
    me: member(),
    items: [],
    blocked: new Set(),
    reachedStart: false,
    loading: false,
    gone: false,
    removedNotice: null,
    errorText: null,
    pinned: [],
    needsHandOver: false,
    peerTyping: false,
    mineTick: 0,
    closed: false,
    loadOlder: logged("loadOlder", done),
    markRead: logged("markRead", () => undefined),
    draftChanged: logged("draftChanged", () => undefined),
    stopTyping: logged("stopTyping", () => undefined),
    send: logged("send", yes),
    sendSticker: logged("sendSticker", yes),
    sendPhotos: logged("sendPhotos", yes),
    sendPoll: logged("sendPoll", yes),
    remove: logged("remove", done),
    edit: logged("edit", yes),
    hide: logged("hide", done),
    unhide: logged("unhide", done),
    react: logged("react", done),
    vote: logged("vote", done),
    closePoll: logged("closePoll", done),
    isPinned: (messageId) => (state.pinned ?? []).some((pinned) => pinned.id === messageId),
    togglePin: logged("togglePin", done),
    leave: logged("leave", yes),
    updateRoom: logged("updateRoom", () => Promise.resolve(null)),
    changeProfile: logged("changeProfile", () => Promise.resolve(null)),
    handOver: logged("handOver", yes),
    closeRoom: logged("closeRoom", done),
    setNotification: logged("setNotification", done),
    members: logged("members", () => Promise.resolve([])),
    uploadPhoto: logged("uploadPhoto", () => Promise.resolve("uploads/photo.jpg")),
    block: logged("block", done),
    request: logged("request", () => Promise.resolve({})),
    relation: logged("relation", () => Promise.resolve({ state: "none" as const, dm_id: "", request_id: "" })),
    acceptRequest: logged("acceptRequest", () => Promise.resolve({})),
    reportBlockedNotice: logged("reportBlockedNotice", () => Promise.resolve(null)),
    report: logged("report", () => Promise.resolve("reported")),
    kick: logged("kick", done),
    clearError: logged("clearError", () => undefined),
    clearNeedsHandOver: logged("clearNeedsHandOver", () => undefined),
  };
  // A test's own operation is logged like the defaults.
  const overrides = Object.fromEntries(
    (Object.entries(state) as [string, unknown][]).map(([key, value]) =>
      typeof value === "function" ? [key, logged(key, value as (...args: unknown[]) => unknown)] : [key, value],
    ),
  );
  return Object.assign(base, overrides, { calls });
}
