// What the meeting area plugs into the root: joining (the calls tab, a
// meeting bubble, the create dialog) and reconciliation on every connect.
import type { Seams, Services } from "../../app";
import type { ConnectionStatus } from "../../server/realtimeClient";
import { meetingManager, type MeetingManager } from "./meetingManager";

export function meetingSeams(services: Services, manager: MeetingManager = meetingManager): Partial<Seams> {
  manager.useLink(services.realtime);
  // Each time the link comes (back) up, whatever it missed meanwhile is settled with the server.
  let last: ConnectionStatus | null = null;
  services.realtime.onStatusChange((status) => {
    const was = last;
    last = status;
    if (status === "connected" && was !== "connected") void manager.reconcileOnReconnect();
  });
  return {
    joinMeeting: (meetingId, code, myId) => {
      void manager.join(meetingId !== "" ? { meetingId, myId } : { code: code ?? "", myId });
    },
  };
}
