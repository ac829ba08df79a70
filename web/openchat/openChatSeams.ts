// What the open-chat area plugs into the root: the store's link, its reset
// when the signed-in user changes, the push fan-out and the pending
// navigation set from notifications.
import type { Seams, Services } from "../app";
import { bindOpenChatLink, openChatStore, startOpenChatPush } from "./store";

export function openChatSeams(services: Services): Partial<Seams> {
  bindOpenChatLink({
    rpc: (method, params) => services.realtime.rpc(method, params),
    onPush: (listener) => services.realtime.onPush(listener),
    fetch: services.fetch,
  });
  return {
    resetOpenChat: () => openChatStore.reset(),
    startOpenChatFanOut: () => startOpenChatPush(),
    setOpenChatPendingRoom: (roomId) => openChatStore.setPendingRoom(roomId),
    setOpenChatPendingRequests: (open) => openChatStore.setPendingRequests(open),
  };
}
