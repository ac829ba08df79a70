// Scheduled sending against the stand-ins: the composer, whose attach menu
// opens the schedule dialog, and an entry that opens the scheduled list (the
// header's, in the program), over the real-time socket of ?ws= with the
// access token of ?token=, for the channel of ?channel=. Alerts go to the
// fake shell's message dialog.
import { useMemo, useState } from "react";

import { createChatViewStore } from "../../../../web/conversation/chatViewStore";
import { Composer } from "../../../../web/conversation/Composer";
import { createSendBusyStore, type TextSendContext } from "../../../../web/conversation/textSend";
import { useSchedule } from "../../../../web/conversation/useSchedule";
import { normalizeChannel, type User } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storeTokens } from "../../../../web/server/tokens";

const ME: User = { id: "11111111-1111-4111-8111-111111111111", nickname: "Alice", avatar_url: null } as User;
const ignore = () => undefined;

let realtime: RealtimeClient | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function connected(): RealtimeClient {
  if (realtime !== null) return realtime;
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  // Outside the shell the token is kept in memory at once.
  void storeTokens({ access_token: token });
  realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  realtime.connect(token);
  return realtime;
}

export function ScheduleScreen() {
  const channelId = new URLSearchParams(location.search).get("channel") ?? "";
  const client = connected();
  const schedule = useSchedule({ channelId, realtime: client });
  const [view] = useState(createChatViewStore);
  const [busy] = useState(createSendBusyStore);
  const channel = useMemo(
    () => normalizeChannel({ id: channelId, type: "group", name: "Team", members: [] }),
    [channelId],
  );
  const textSend = useMemo<TextSendContext>(
    () => ({
      realtime: client,
      user: ME,
      list: { openChannelId: () => channelId, editMessages: ignore },
      pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
      saveMessage: () => Promise.resolve(),
      emitMessageSent: ignore,
      playSentSound: ignore,
      scrollToEnd: ignore,
    }),
    [client, channelId],
  );
  if (channel === null) throw new Error("the screen's channel did not normalise");
  return (
    <div className="chat-area" style={{ height: "100vh" }}>
      <button type="button" className="open-scheduled-list" onClick={schedule.openScheduledList}>
        Scheduled messages
      </button>
      <Composer
        channel={channel}
        currentUser={ME}
        busy={busy}
        textSend={textSend}
        view={view}
        onPick={ignore}
        onScheduleSend={schedule.openScheduleDialog}
      />
      {schedule.layer}
    </div>
  );
}
