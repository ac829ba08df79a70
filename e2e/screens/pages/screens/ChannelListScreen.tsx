// The sidebar with a space of many conversations (?count=, 10,000 by
// default) in a 320 px column. window.__channelList lets a test or a
// benchmark swap the list and move the last conversation to the top, each
// committed at once, and answers how long the page took until the next
// frame was painted.
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";

import { AppContextProvider, createAppContext, type AppContext, type Tab } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { Sidebar } from "../../../../web/navigation";
import { normalizeChannel, normalizeUser, type Channel, type User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";
import { FakeChatServer } from "../fakeChatServer";
import { logEvent } from "../screenHooks";

const ME = "me";
const USER = normalizeUser({ id: ME, nickname: "Myself" }) as User;
const MINUTE = 60_000;

/** How long a change took: until committed to the page, and until painted. */
export interface ChangeTimes {
  committed: number;
  painted: number;
}

export interface ChannelListControl {
  /** Shows the first `count` conversations. */
  show(count: number): Promise<ChangeTimes>;
  /** Moves the last conversation to the top with a new message. */
  moveLastToTop(): Promise<ChangeTimes>;
}

declare global {
  interface Window {
    __channelList: ChannelListControl;
  }
}

function conversation(index: number, at: number): Channel {
  const id = `ch-${String(index).padStart(5, "0")}`;
  const built = normalizeChannel({
    id,
    type: index % 3 === 0 ? "direct" : "group",
    name: `Channel ${index}`,
    members: [
      { user_id: ME, user: { id: ME, nickname: "Myself" } },
      { user_id: `u-${index}`, user: { id: `u-${index}`, nickname: `Person ${index}` } },
    ],
    // Every seventh conversation has unread messages.
    unread_count: index % 7 === 0 ? index % 300 : 0,
    last_message: {
      id: `m-${id}`,
      channel_id: id,
      type: "text",
      content: `Message ${index}`,
      created_at: new Date(at).toISOString(),
    },
  });
  if (built === null) throw new Error("the screen's conversation did not normalise");
  return built;
}

function conversations(count: number): Channel[] {
  const now = Date.now();
  return Array.from({ length: count }, (_, i) => conversation(i + 1, now - i * MINUTE));
}

/**
 * Times since `start`: now (the change has been committed), and when the
 * frame after the next one begins (the change has been painted).
 */
function timesSince(start: number): Promise<ChangeTimes> {
  const committed = performance.now() - start;
  return new Promise((resolve) =>
    requestAnimationFrame(() =>
      requestAnimationFrame(() => resolve({ committed, painted: performance.now() - start })),
    ),
  );
}

let built: Channel[] | null = null;

// The calls tab asks the server for its lists; an in-page one answers them empty.
let app: AppContext | null = null;

// Built once, before any timing: what is measured is the list, not the fixture.
function allConversations(): Channel[] {
  built ??= conversations(Math.max(requestedCount(), 10_000));
  return built;
}

function requestedCount(): number {
  return Number(new URLSearchParams(location.search).get("count") ?? "10000");
}

export function ChannelListScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  app ??= createAppContext({ ...fakeServices(), realtime: new FakeChatServer("none", 0).client() }, { user: USER });
  const [channels, setChannels] = useState(() => allConversations().slice(0, requestedCount()));
  const [selected, setSelected] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>("chats");

  useEffect(() => {
    window.__channelList = {
      show(count) {
        const start = performance.now();
        flushSync(() => setChannels(allConversations().slice(0, count)));
        return timesSince(start);
      },
      moveLastToTop() {
        const start = performance.now();
        flushSync(() =>
          setChannels((current) => {
            const last = current[current.length - 1];
            const message =
              last.last_message === null ? null : { ...last.last_message, created_at: new Date().toISOString() };
            return [{ ...last, unread_count: last.unread_count + 1, last_message: message }, ...current.slice(0, -1)];
          }),
        );
        return timesSince(start);
      },
    };
  }, []);

  return (
    <AppContextProvider value={app}>
      <div className="sidebar-wrapper" style={{ display: "flex", width: 320, height: "var(--app-vh, 100vh)" }}>
        <Sidebar
          currentUser={USER}
          channels={channels}
          selectedChannelId={selected}
          activeTab={tab}
          onSelectChannel={(id) => {
            logEvent(`select:${id}`);
            setSelected(id);
          }}
          onTabChange={setTab}
          onLogout={() => logEvent("logout")}
        />
      </div>
    </AppContextProvider>
  );
}
