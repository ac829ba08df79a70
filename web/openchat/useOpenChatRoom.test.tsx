// @vitest-environment happy-dom
/** The hook over the area's real link and store: one session per room, remounts, focus and pushes. */
import { act, StrictMode, useEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setSoundEffectsEnabled } from "../appearance/soundEffects";
import type { PushFrame, RpcMethodName } from "../server/rpcCatalogue";
import { cleanup, render } from "../widgets/testing/render";
import { bindOpenChatLink, startOpenChatPush } from "./store";
import { chatMessage, chatRoom, idsOf, ME } from "./testing/roomFixtures";
import type { OpenChatRoomController } from "./types";
import { useOpenChatRoom } from "./useOpenChatRoom";

const calls: { method: RpcMethodName; params: Record<string, unknown> }[] = [];
let pushListener: ((push: PushFrame) => void) | null = null;

bindOpenChatLink({
  rpc: (method: RpcMethodName, params: Record<string, unknown>) => {
    calls.push({ method, params });
    const roomId = params.room_id;
    if (method === "openChatGetRoom") return Promise.resolve({ room: chatRoom({ id: String(roomId) }), me: ME });
    if (method === "openChatMessages") return Promise.resolve({ messages: [chatMessage(`${String(roomId)}-1`)] });
    return Promise.resolve({});
  },
  onPush: (listener) => {
    pushListener = listener;
    return () => undefined;
  },
  fetch: () => Promise.reject(new Error("no HTTP here")),
});
startOpenChatPush();
// A received message would play its sound; the test document has no audio to give.
setSoundEffectsEnabled(false);

let latest: OpenChatRoomController | null = null;
function Probe({ roomId }: { roomId: string }) {
  const controller = useOpenChatRoom(roomId, false);
  useEffect(() => {
    latest = controller;
  });
  return null;
}

const pageCalls = () => calls.filter((call) => call.method === "openChatMessages").map((call) => call.params.room_id);

async function settled(roomId: string) {
  await act(async () => {
    await vi.waitFor(() => expect(latest).toMatchObject({ roomId, loading: false }), { interval: 1 });
  });
}

afterEach(() => {
  cleanup();
  calls.length = 0;
});

describe("the room hook", () => {
  it("loads once under a remount, follows the room's pushes, and a fresh room gets a fresh controller", async () => {
    const view = render(
      <StrictMode>
        <Probe roomId="room-1" />
      </StrictMode>,
    );
    await settled("room-1");
    expect(idsOf(latest?.items ?? [])).toEqual(["room-1-1"]);
    expect(pageCalls()).toEqual(["room-1"]);

    act(() => {
      pushListener?.({
        type: "open_chat.message_new",
        payload: { room_id: "room-1", message: chatMessage("room-1-2") },
      });
    });
    expect(idsOf(latest?.items ?? [])).toEqual(["room-1-1", "room-1-2"]);

    view.rerender(
      <StrictMode>
        <Probe roomId="room-2" />
      </StrictMode>,
    );
    await settled("room-2");
    expect(idsOf(latest?.items ?? [])).toEqual(["room-2-1"]);
  });

  it("fetches the newest page when the window comes back, and no more once the room is left", async () => {
    const view = render(<Probe roomId="room-1" />);
    await settled("room-1");
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
      await vi.waitFor(() => expect(pageCalls()).toHaveLength(2), { interval: 1 });
    });
    view.unmount();
    window.dispatchEvent(new Event("focus"));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pageCalls()).toHaveLength(2);
  });
});
