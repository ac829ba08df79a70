// The controller of one open room or DM on screen: a session per opened
// room, listening while the screen shows it and resyncing when the window
// comes back to the front.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { liveRoomSessionDeps } from "./roomSessionDeps";
import { createOpenChatRoomSession } from "./roomSession";
import type { OpenChatRoomController } from "./types";

export function useOpenChatRoom(roomId: string, isDM: boolean): OpenChatRoomController | null {
  const session = useMemo(() => createOpenChatRoomSession(roomId, isDM, liveRoomSessionDeps()), [roomId, isDM]);

  useEffect(() => {
    session.start();
    const resync = () => {
      void session.resync();
    };
    window.addEventListener("focus", resync);
    return () => {
      window.removeEventListener("focus", resync);
      session.stop();
    };
  }, [session]);

  const state = useSyncExternalStore(session.subscribe, session.getState);
  return useMemo(() => ({ ...state, ...session.operations }), [state, session]);
}
