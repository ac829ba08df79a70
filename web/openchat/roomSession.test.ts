import { afterEach, describe, expect, it, vi } from "vitest";
import type { OpenChatMessage } from "../server/featureRecords";
import { RpcError, type RpcCall, type RpcMethodName } from "../server/rpcCatalogue";
import { createOpenChatRoomSession, type RoomSessionDeps } from "./roomSession";
import type { OpenChatState } from "./types";
import { chatDM, chatMessage, chatRoom, idsOf, ME, PEER_ID } from "./testing/roomFixtures";

type Handler = (params: Record<string, unknown>) => unknown;

function refusal(reason: string): RpcError {
  return new RpcError({ code: 400, message: reason, reason });
}

const EMPTY_STORE: OpenChatState = {
  status: null,
  unavailable: false,
  rooms: [],
  dms: [],
  requests: [],
  sentRequests: [],
  pendingRoomId: null,
  pendingRequests: false,
};

/** Newest first, as the server answers. */
function pageAnswer(ids: string[], fields: Record<string, unknown> = {}) {
  return {
    messages: ids.map((id) => chatMessage(id)).reverse(),
    blocked_member_ids: [],
    reached_start: false,
    ...fields,
  };
}

/**
 * A room session over a scripted server: `handlers` answer by method (a
 * missing one answers {}), every call is recorded, and `push` delivers an
 * open-chat push as the store's fan-out would.
 */
function harness(
  options: { isDM?: boolean; handlers?: Partial<Record<RpcMethodName, Handler>>; store?: OpenChatState } = {},
) {
  const calls: { method: string; params: Record<string, unknown> }[] = [];
  const handlers: Partial<Record<RpcMethodName, Handler>> = {
    openChatMessages: () => pageAnswer(["1", "2", "3"]),
    openChatPinned: () => ({ pinned: [] }),
    ...options.handlers,
  };
  const rpc = ((method: RpcMethodName, params: Record<string, unknown>) => {
    calls.push({ method, params });
    const handler = handlers[method];
    try {
      return Promise.resolve(handler === undefined ? {} : handler(params));
    } catch (error) {
      return Promise.reject(error instanceof Error ? error : new Error(String(error)));
    }
  }) as unknown as RpcCall;
  let listener: ((type: string, payload: Record<string, unknown>) => void) | null = null;
  let storeState = options.store ?? EMPTY_STORE;
  let ids = 0;
  const deps: RoomSessionDeps = {
    rpc,
    store: {
      refresh: vi.fn(() => Promise.resolve()),
      roomInfo: vi.fn(() => Promise.resolve({ room: chatRoom(), me: ME, can_join: true, reason: "" })),
      sendRequest: vi.fn(() => Promise.resolve()),
      relation: vi.fn(() => Promise.resolve({ state: "none" as const, dm_id: "", request_id: "" })),
      respond: vi.fn(() => Promise.resolve(null)),
      alreadyReported: vi.fn(() => Promise.resolve(false)),
      report: vi.fn(() => Promise.resolve(false)),
    },
    storeState: () => storeState,
    onPush: (next) => {
      listener = next;
      return () => {
        listener = null;
      };
    },
    upload: vi.fn((_room: string, _blob: Blob, name: string) => Promise.resolve({ path: `oc/${name}` })),
    photoTools: {
      downscale: () => Promise.resolve(null),
      stripLocation: (file) => Promise.resolve(file),
      imageSize: () => Promise.resolve({ width: 40, height: 30 }),
      previewUrl: () => "blob:preview",
    },
    releasePreviewUrl: vi.fn(),
    playSent: vi.fn(),
    playReceived: vi.fn(),
    hasFocus: () => true,
    text: (key) => key,
    reasonText: (reason) => `reason:${reason ?? "none"}`,
    errorReason: (error) => (error instanceof RpcError ? (error.reason ?? null) : null),
    randomId: () => `id-${++ids}`,
  };
  const isDM = options.isDM ?? false;
  const session = createOpenChatRoomSession(isDM ? "dm-1" : "room-1", isDM, deps);
  const called = (method: string) => calls.filter((call) => call.method === method);
  return {
    session,
    deps,
    handlers,
    calls,
    called,
    ops: session.operations,
    state: () => session.getState(),
    push: (type: string, payload: Record<string, unknown>) => listener?.(type, { room_id: session.roomId, ...payload }),
    setStore: (next: OpenChatState) => {
      storeState = next;
    },
    /** Starts and waits until the first load has ended. */
    async open() {
      session.start();
      await vi.waitFor(() => expect(session.getState().loading).toBe(false), { interval: 1 });
    },
  };
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("opening a room", () => {
  it("loads the room, the newest page oldest first, the pins, and marks the room read", async () => {
    const room = harness({ handlers: { openChatPinned: () => ({ pinned: [chatMessage("2")] }) } });
    await room.open();
    expect(room.state()).toMatchObject({ gone: false, me: ME, room: { name: "Harbour Lounge" }, reachedStart: false });
    expect(idsOf(room.state().items)).toEqual(["1", "2", "3"]);
    expect(idsOf(room.state().pinned)).toEqual(["2"]);
    expect(room.called("openChatMarkRead")).toHaveLength(1);
    expect(room.ops.isPinned("2")).toBe(true);
  });

  it.each([
    {
      case: "the user is no member",
      setUp: (room: ReturnType<typeof harness>) => {
        vi.mocked(room.deps.store.roomInfo).mockResolvedValue({
          room: chatRoom(),
          me: null,
          can_join: true,
          reason: "",
        });
      },
    },
    {
      case: "the room info fails",
      setUp: (room: ReturnType<typeof harness>) => {
        vi.mocked(room.deps.store.roomInfo).mockRejectedValue(refusal("open_chat_banned"));
      },
    },
    {
      case: "the first page fails",
      setUp: (room: ReturnType<typeof harness>) => {
        room.handlers.openChatMessages = () => {
          throw new Error("offline");
        };
      },
    },
  ])("is gone when $case", async ({ setUp }) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const room = harness();
    setUp(room);
    await room.open();
    expect(room.state().gone).toBe(true);
  });

  it("keeps the room open with no pins when only the pins fail", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const room = harness({
      handlers: {
        openChatPinned: () => {
          throw new Error("offline");
        },
      },
    });
    await room.open();
    expect([room.state().gone, room.state().pinned]).toEqual([false, []]);
  });

  it("refreshes the store for a DM it does not list yet, and is gone when it still does not", async () => {
    const listed = harness({ isDM: true });
    vi.mocked(listed.deps.store.refresh).mockImplementation(() => {
      listed.setStore({ ...EMPTY_STORE, dms: [chatDM()] });
      return Promise.resolve();
    });
    await listed.open();
    expect(listed.state()).toMatchObject({ gone: false, dm: { id: "dm-1" }, me: ME });

    const unknown = harness({ isDM: true });
    await unknown.open();
    expect(unknown.state().gone).toBe(true);
    expect(unknown.called("openChatMessages")).toHaveLength(0);
  });

  it("drops what arrives after the room was closed on screen", async () => {
    const room = harness();
    room.session.start();
    room.session.stop();
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(room.state().loading).toBe(true);
    expect(room.state().items).toEqual([]);
  });
});

describe("paging and the resync", () => {
  it("pages back from the oldest loaded message, one request at a time", async () => {
    const room = harness();
    await room.open();
    room.handlers.openChatMessages = (params) =>
      params.before === "1" ? pageAnswer(["a", "b"], { reached_start: true }) : pageAnswer([]);
    await Promise.all([room.ops.loadOlder(), room.ops.loadOlder()]);
    expect(room.called("openChatMessages").map((call) => call.params.before)).toEqual([undefined, "1"]);
    expect(idsOf(room.state().items)).toEqual(["a", "b", "1", "2", "3"]);
    expect(room.state().reachedStart).toBe(true);
  });

  it("after 80 messages arrived while away, shows the newest page and still pages back to the rest", async () => {
    const room = harness({ handlers: { openChatMessages: () => pageAnswer(["1", "2"], { reached_start: true }) } });
    await room.open();
    expect(room.state().reachedStart).toBe(true);

    const newest = Array.from({ length: 50 }, (_, index) => `n${index + 31}`);
    room.handlers.openChatMessages = (params) =>
      params.before === undefined ? pageAnswer(newest) : pageAnswer(["n1", "n2"]);
    await room.session.resync();
    expect(idsOf(room.state().items)).toEqual(newest);
    expect(room.state().reachedStart).toBe(false);

    await room.ops.loadOlder();
    expect(room.called("openChatMessages").at(-1)?.params.before).toBe("n31");
    expect(idsOf(room.state().items).slice(0, 3)).toEqual(["n1", "n2", "n31"]);
  });

  it("without a gap adds the new messages behind the loaded ones", async () => {
    const room = harness();
    await room.open();
    room.handlers.openChatMessages = () => pageAnswer(["2", "3", "4"]);
    await room.session.resync();
    expect(idsOf(room.state().items)).toEqual(["1", "2", "3", "4"]);
  });

  it("does not resync a closed room", async () => {
    const room = harness({
      handlers: {},
    });
    vi.mocked(room.deps.store.roomInfo).mockResolvedValue({
      room: chatRoom({ closed: true }),
      me: ME,
      can_join: false,
      reason: "",
    });
    await room.open();
    await room.session.resync();
    expect(room.called("openChatMessages")).toHaveLength(1);
  });
});

describe("sending", () => {
  it("shows one item when the own push comes before the send's answer", async () => {
    const room = harness();
    await room.open();
    const mine = chatMessage("mine", { sender_id: ME.member_id, content: "hello" });
    room.handlers.openChatSend = () => {
      room.push("open_chat.message_new", { message: mine });
      return mine;
    };
    await expect(room.ops.send("hello")).resolves.toBe(true);
    expect(idsOf(room.state().items)).toEqual(["1", "2", "3", "mine"]);
    expect(room.state().mineTick).toBe(1);
    expect(room.deps.playSent).toHaveBeenCalledTimes(1);
    expect(room.deps.playReceived).not.toHaveBeenCalled();
    expect(room.called("openChatSend")[0].params).toEqual({
      type: "text",
      content: "hello",
      room_id: "room-1",
      client_msg_id: "id-1",
    });
  });

  it.each([
    { reason: "open_chat_closed", text: "openChat.reasonClosed" },
    { reason: "open_chat_full", text: "openChat.sendFailed" },
  ])("a refused send with $reason shows $text", async ({ reason, text }) => {
    const room = harness({
      handlers: {
        openChatSend: () => {
          throw refusal(reason);
        },
      },
    });
    await room.open();
    await expect(room.ops.send("hello")).resolves.toBe(false);
    expect(room.state().errorText).toBe(text);
  });

  it("sends an album of the prepared photos and swaps the placeholder for the stored message", async () => {
    const room = harness();
    await room.open();
    let placeholder: OpenChatMessage | undefined;
    room.handlers.openChatSend = () => {
      placeholder = room.state().items.at(-1);
      return chatMessage("album", { sender_id: ME.member_id, type: "album" });
    };
    const files = [new File(["a"], "a.jpg", { type: "image/jpeg" }), new File(["b"], "b.png", { type: "image/png" })];
    await expect(room.ops.sendPhotos(files, "2")).resolves.toBe(true);
    expect(placeholder?.pending).toEqual({ previews: ["blob:preview", "blob:preview"], progress: 1 });
    expect(room.called("openChatSend")[0].params).toMatchObject({
      type: "album",
      reply_to_id: "2",
      files: [
        { url: "oc/a.jpg", file_name: "a.jpg" },
        { url: "oc/b.png", file_name: "b.png" },
      ],
    });
    expect(idsOf(room.state().items)).toEqual(["1", "2", "3", "album"]);
    expect(room.deps.releasePreviewUrl).toHaveBeenCalledTimes(2);
  });

  it("removes the placeholder and sends nothing when the second of three uploads fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const room = harness();
    await room.open();
    vi.mocked(room.deps.upload)
      .mockResolvedValueOnce({ path: "oc/a.jpg" })
      .mockRejectedValueOnce(new Error("upload 500"));
    const files = ["a", "b", "c"].map((name) => new File([name], `${name}.jpg`, { type: "image/jpeg" }));
    await expect(room.ops.sendPhotos(files)).resolves.toBe(false);
    expect(room.state().errorText).toBe("openChat.photoFailed");
    expect(idsOf(room.state().items)).toEqual(["1", "2", "3"]);
    expect(room.called("openChatSend")).toHaveLength(0);
    expect(room.deps.releasePreviewUrl).toHaveBeenCalledTimes(3);
  });

  it("shows the photo failure when no picked file is an image", async () => {
    const room = harness();
    await room.open();
    await expect(room.ops.sendPhotos([new File(["%PDF"], "a.pdf", { type: "application/pdf" })])).resolves.toBe(false);
    expect(room.state().errorText).toBe("openChat.photoFailed");
    expect(room.deps.upload).not.toHaveBeenCalled();
  });
});

describe("the room operations", () => {
  it("shows a message hidden by the owner when the hide answer carries no message", async () => {
    const room = harness();
    await room.open();
    await room.ops.hide("2");
    expect(room.state().items[1].moderated_by).toBe("owner");
    room.handlers.openChatUnhideMessage = () => ({ message: chatMessage("2", { content: "back" }) });
    await room.ops.unhide("2");
    expect(room.state().items[1]).toMatchObject({ content: "back" });
    expect(room.state().items[1].moderated_by).toBeUndefined();
  });

  it.each([
    { reason: "open_chat_owner_must_hand_over", needsHandOver: true, errorText: null },
    { reason: "open_chat_closed", needsHandOver: false, errorText: "openChat.tryAgain" },
  ])("leaving refused with $reason", async ({ reason, needsHandOver, errorText }) => {
    const room = harness({
      handlers: {
        openChatLeave: () => {
          throw refusal(reason);
        },
      },
    });
    await room.open();
    await expect(room.ops.leave()).resolves.toBe(false);
    expect(room.state()).toMatchObject({ needsHandOver, errorText });
    expect(room.deps.store.refresh).not.toHaveBeenCalled();
  });

  it("leaves a DM through its own method and refreshes the lists", async () => {
    const dm = harness({ isDM: true, store: { ...EMPTY_STORE, dms: [chatDM()] } });
    await dm.open();
    await expect(dm.ops.leave()).resolves.toBe(true);
    expect(dm.called("openChatLeaveDM")).toHaveLength(1);
    expect(dm.deps.store.refresh).toHaveBeenCalled();
  });

  it("marks a blocked member's loaded messages and those that arrive afterwards", async () => {
    const room = harness({
      handlers: {
        openChatMessages: () => ({ messages: [chatMessage("1"), chatMessage("0", { sender_id: "m-other" })] }),
      },
    });
    await room.open();
    room.handlers.openChatBlock = () => ({});
    await room.ops.block(PEER_ID);
    expect([...room.state().blocked]).toEqual([PEER_ID]);
    room.push("open_chat.message_new", { message: chatMessage("2") });
    expect(room.state().items.map((item) => [item.id, item.blocked_sender === true])).toEqual([
      ["0", false],
      ["1", true],
      ["2", true],
    ]);
    expect(room.deps.playReceived).not.toHaveBeenCalled();
  });

  it("takes the pins from the answer, and shows the pin limit when the server refuses", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const room = harness();
    await room.open();
    room.handlers.openChatPin = () => ({ pinned: [chatMessage("1")] });
    await room.ops.togglePin("1");
    expect(idsOf(room.state().pinned)).toEqual(["1"]);
    room.handlers.openChatUnpin = () => {
      throw refusal("open_chat_pin_limit");
    };
    await room.ops.togglePin("1");
    expect(room.state().errorText).toBe("openChat.pinFailed");
    expect(room.called("openChatUnpin")).toHaveLength(1);
  });

  it("a failed edit says so and keeps the message", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const room = harness({
      handlers: {
        openChatEdit: () => {
          throw new Error("offline");
        },
      },
    });
    await room.open();
    await expect(room.ops.edit("1", "changed")).resolves.toBe(false);
    expect(room.state()).toMatchObject({ errorText: "openChat.editFailed" });
    expect(room.state().items[0].content).toBe("text 1");
  });

  it("sets the notification at once and takes it back when the server refuses", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const room = harness({
      handlers: {
        openChatSetNotification: () => {
          throw new Error("offline");
        },
      },
    });
    await room.open();
    const change = room.ops.setNotification("none");
    expect(room.state().me?.notification).toBe("none");
    await change;
    expect(room.state().me?.notification).toBe("all");
    expect(room.state().errorText).toBeNull();
  });

  it("keeps the new nickname when the profile answer names no member", async () => {
    const room = harness();
    await room.open();
    await expect(room.ops.changeProfile("Captain")).resolves.toBeNull();
    expect(room.state().me?.nickname).toBe("Captain");
    expect(room.called("openChatUpdateMyProfile")[0].params).toEqual({ room_id: "room-1", nickname: "Captain" });
    expect(room.called("openChatMessages")).toHaveLength(2);
  });

  it("answers a refused room edit with its reason text", async () => {
    const room = harness({
      handlers: {
        openChatUpdateRoom: () => {
          throw refusal("open_chat_closed");
        },
      },
    });
    await room.open();
    await expect(room.ops.updateRoom("Name", "", "en", "")).resolves.toBe("reason:open_chat_closed");
    expect(room.called("openChatUpdateRoom")[0].params).toMatchObject({ avatar_path: "" });
  });

  it.each([
    { case: "sent", failure: null, dmId: "", outcome: { text: "openChat.requestSent" } },
    { case: "a DM exists", failure: "open_chat_dm_exists", dmId: "dm-9", outcome: { dmId: "dm-9" } },
    {
      case: "a DM exists but is not named",
      failure: "open_chat_dm_exists",
      dmId: "",
      outcome: { text: "reason:open_chat_dm_exists" },
    },
    {
      case: "requests are off",
      failure: "open_chat_requests_off",
      dmId: "",
      outcome: { text: "reason:open_chat_requests_off" },
    },
  ])("a DM request: $case", async ({ failure, dmId, outcome }) => {
    const room = harness();
    await room.open();
    if (failure !== null) vi.mocked(room.deps.store.sendRequest).mockRejectedValue(refusal(failure));
    vi.mocked(room.deps.store.relation).mockResolvedValue({ state: "dm", dm_id: dmId, request_id: "" });
    await expect(room.ops.request(PEER_ID)).resolves.toEqual(outcome);
  });

  it("reports for the room, the member and the message, and tells a repeat", async () => {
    const room = harness();
    await room.open();
    vi.mocked(room.deps.store.report).mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    await expect(room.ops.report(PEER_ID, "1", "spam")).resolves.toBe("openChat.reportDone");
    await expect(room.ops.report(PEER_ID, undefined, "spam")).resolves.toBe("openChat.reportAlready");
    expect(vi.mocked(room.deps.store.report).mock.calls).toEqual([
      [{ roomId: "room-1", memberId: PEER_ID, messageId: "1" }, "spam", ""],
      [{ roomId: "room-1", memberId: PEER_ID }, "spam", ""],
    ]);
  });
});

describe("a DM's typing line", () => {
  it("sends the user's signal, shows the peer's and hides it when their message arrives", async () => {
    const dm = harness({ isDM: true, store: { ...EMPTY_STORE, dms: [chatDM()] } });
    await dm.open();
    dm.ops.draftChanged(true);
    dm.push("open_chat.typing", { member_id: PEER_ID, typing: true });
    expect(dm.state().peerTyping).toBe(true);
    dm.push("open_chat.message_new", { message: chatMessage("4") });
    expect(dm.state().peerTyping).toBe(false);
    dm.session.stop();
    expect(dm.called("openChatTyping").map((call) => call.params.typing)).toEqual([true, false]);
  });

  it("follows the store's copy when the DM is closed elsewhere, and then sends no signal", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const dm = harness({ isDM: true, store: { ...EMPTY_STORE, dms: [chatDM()] } });
    await dm.open();
    dm.setStore({ ...EMPTY_STORE, dms: [chatDM({ closed: true })] });
    vi.advanceTimersByTime(2000);
    expect(dm.state().closed).toBe(true);
    dm.ops.draftChanged(true);
    expect(dm.called("openChatTyping")).toHaveLength(0);
  });
});
