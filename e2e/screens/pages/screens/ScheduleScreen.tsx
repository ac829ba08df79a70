// Scheduled sending against the stand-ins: a composer's text field and the
// two entries that open the schedule dialog and the scheduled list, over the
// real-time socket of ?ws= with the access token of ?token=, for the channel
// of ?channel=. Alerts go to the fake shell's message dialog.
import { useState } from "react";

import { useSchedule } from "../../../../web/conversation/useSchedule";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storeTokens } from "../../../../web/server/tokens";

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
  const [text, setText] = useState("");
  const schedule = useSchedule({ channelId, realtime: connected() });
  return (
    <div className="chat-area" style={{ height: "100vh" }}>
      <textarea className="chat-textarea" value={text} onChange={(event) => setText(event.target.value)} />
      <button
        type="button"
        className="open-schedule"
        onClick={() => schedule.openScheduleDialog(text, () => setText(""))}
      >
        Schedule send
      </button>
      <button type="button" className="open-scheduled-list" onClick={schedule.openScheduledList}>
        Scheduled messages
      </button>
      {schedule.layer}
    </div>
  );
}
