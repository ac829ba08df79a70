// Polls against the stand-ins: the bubble of the poll ?poll= in the channel
// ?channel=, over the real-time socket of ?ws= with the access token of
// ?token= (Alice's), kept up to date from the socket's "message.updated"
// pushes; and a button that opens the poll editor, whose result the page
// keeps in window.__pollSubmitted. The native question dialog is the fake
// shell's.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { PollBubble } from "../../../../web/content/PollBubble";
import { PollEditor } from "../../../../web/content/PollEditor";
import { normalizeMessage, type Message } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storeTokens } from "../../../../web/server/tokens";

const ALICE = "11111111-1111-4111-8111-111111111111";

declare global {
  interface Window {
    __pollSubmitted?: unknown[][];
  }
}

let realtime: RealtimeClient | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function connected(): RealtimeClient {
  if (realtime !== null) return realtime;
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  void storeTokens({ access_token: token });
  realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  realtime.connect(token);
  return realtime;
}

export function PollScreen() {
  const query = new URLSearchParams(location.search);
  const pollId = query.get("poll") ?? "";
  const channelId = query.get("channel") ?? "";
  const client = connected();
  const [app] = useState(() => createAppContext({ ...fakeServices(), realtime: client }));
  const [poll, setPoll] = useState<Message | null>(null);
  const [editing, setEditing] = useState(false);

  useEffect(() => {
    void client.rpc("getMessages", { channel_id: channelId, limit: 50 }).then((answer) => {
      const found = (answer.messages ?? []).map(normalizeMessage).find((message) => message?.id === pollId);
      if (found) setPoll(found);
    });
    return client.onPush((frame) => {
      if (frame.type !== "message.updated") return;
      const updated = normalizeMessage((frame.payload as { message?: unknown }).message);
      if (updated?.id === pollId) setPoll(updated);
    });
  }, [client, channelId, pollId]);

  return (
    <AppContextProvider value={app}>
      <div style={{ padding: 16, width: 380 }}>
        {poll !== null && <PollBubble msg={poll} currentUserId={ALICE} onEdit={() => setEditing(true)} />}
        <button type="button" className="open-poll-editor" onClick={() => setEditing(true)}>
          New poll
        </button>
      </div>
      {editing && (
        <PollEditor
          isEdit={false}
          votesExist={false}
          initialQuestion="Lunch?"
          initialOptions={["One", "Two", "Three", "Four"]}
          onSubmit={(...result) => {
            window.__pollSubmitted = [...(window.__pollSubmitted ?? []), result];
            setEditing(false);
          }}
          onClose={() => setEditing(false)}
        />
      )}
    </AppContextProvider>
  );
}
