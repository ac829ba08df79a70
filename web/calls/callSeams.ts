// What the call area plugs into the root: the "call." pushes, the ICE list
// refresh on every connect, placing a call and whether one is going on.
import type { Seams, Services } from "../app";
import { callManager } from "./callManager";
import { loadCachedIceServers, refreshIceServers } from "./iceServers";

export function callSeams(services: Services): Partial<Seams> {
  callManager.useLink(services.realtime);
  void loadCachedIceServers();
  return {
    handleCallEvent: (push) => {
      const payload: unknown = push.payload;
      const fields = typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>) : {};
      callManager.handleCallEvent(push.type, fields);
    },
    refreshIceServers: () => refreshIceServers(services.realtime),
    callActive: () => callManager.state !== "idle",
    startCall: (peer, video) => {
      const { id, nickname, avatar_url } = peer;
      void callManager.startCall(id, video ? "video" : "audio", { id, nickname, avatar_url });
    },
  };
}
