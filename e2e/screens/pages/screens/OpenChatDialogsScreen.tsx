// The open-chat dialogs against the stand-ins, as the user of ?token= on the
// socket of ?ws=. ?mode=join shows the join dialog of the room ?room=;
// ?mode=member runs that room's controller and shows the sheet of the
// member the test names through window.__openChatDialogs. What the dialogs
// report goes to the screen log ("joined", "closed", "notice:<text>",
// "dm:<id>", "sheet:closed").
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/appContext";
import { openChatSeams } from "../../../../web/openchat/openChatSeams";
import { openChatStore } from "../../../../web/openchat/store";
import { startOpenChatPush } from "../../../../web/openchat/store";
import { useOpenChatRoom } from "../../../../web/openchat/useOpenChatRoom";
import { JoinRoomDialog, MemberSheet } from "../../../../web/openchat/dialogs";
import type { OpenChatRoom } from "../../../../web/server/featureRecords";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storeTokens } from "../../../../web/server/tokens";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent } from "../screenHooks";

export interface OpenChatDialogsControl {
  showSheet(person: { member_id: string; nickname: string }): void;
}

declare global {
  interface Window {
    __openChatDialogs?: OpenChatDialogsControl;
  }
}

let app: AppContext | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function build(): AppContext {
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  void storeTokens({ access_token: token });
  const realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  realtime.connect(token);
  const services = { ...fakeServices(), realtime };
  openChatSeams(services);
  startOpenChatPush();
  return createAppContext(services);
}

function JoinPage({ roomId }: { roomId: string }) {
  const [room, setRoom] = useState<OpenChatRoom | null>(null);
  useEffect(() => {
    openChatStore.roomInfo(roomId).then(
      (info) => setRoom(info.room),
      (error: unknown) => logEvent(`roomInfo failed: ${String(error)}`),
    );
  }, [roomId]);
  if (room === null) return null;
  return <JoinRoomDialog room={room} onClose={() => logEvent("closed")} onJoined={() => logEvent("joined")} />;
}

function MemberPage({ roomId }: { roomId: string }) {
  const ctl = useOpenChatRoom(roomId, false);
  const [person, setPerson] = useState<{ member_id: string; nickname: string } | null>(null);
  useEffect(() => {
    window.__openChatDialogs = { showSheet: setPerson };
  }, []);
  if (ctl === null || ctl.me === null || person === null) return null;
  return (
    <MemberSheet
      person={{ ...person, avatar_url: null }}
      ctl={ctl}
      onClose={() => {
        logEvent("sheet:closed");
        setPerson(null);
      }}
      onNotice={(text) => logEvent(`notice:${text}`)}
      onOpenDM={(dmId) => logEvent(`dm:${dmId}`)}
    />
  );
}

export function OpenChatDialogsScreen() {
  app ??= build();
  const query = new URLSearchParams(location.search);
  const roomId = query.get("room") ?? "";
  return (
    <AppContextProvider value={app}>
      {query.get("mode") === "member" ? <MemberPage roomId={roomId} /> : <JoinPage roomId={roomId} />}
    </AppContextProvider>
  );
}
