// The conversation view of one group channel for the message actions: 30
// messages sent over the last minutes (every third run is the user's), two
// of them pinned, on an in-page server that answers edits with the update
// push and pins with the new list. The test drives it through window.__chat.
import { createAppContext, type AppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { normalizeUser } from "../../../../web/server/records";
import { channel } from "../../../../web/widgets/testing/channels";
import { FakeChatServer, messageId, type WireMessage } from "../fakeChatServer";
import type { ChatControl } from "./ChatAreaScreen";
import { ChatAreaFrame } from "./ChatAreaFrame";

const CHANNEL_ID = "c-actions";
const COUNT = 30;
const USER =
  normalizeUser({ id: "me", nickname: "Me" }) ??
  (() => {
    throw new Error("the fixture user did not normalise");
  })();
const CHANNEL = channel("group", { id: CHANNEL_ID, name: "Actions" }, [{ id: "u-bob", userNickname: "Bob" }]);

let app: AppContext | null = null;

function build(): AppContext {
  localStorage.clear();
  const server = new FakeChatServer(CHANNEL_ID, COUNT);
  // Recent enough to be edited: message n was sent (COUNT - n) minutes ago.
  const now = Date.now();
  server.messages = server.messages.map((message, index) => ({
    ...message,
    created_at: new Date(now - (COUNT - index) * 60_000).toISOString(),
  }));
  const byId = (id: unknown) => server.messages.find((message) => message.id === id);
  let pinned: WireMessage[] = [3, 8].map((n) => byId(messageId(n))).filter((m) => m !== undefined);
  server.respond("getPinnedMessages", () => ({ pinned, can_pin: true }));
  const setPinned = (id: unknown, on: boolean) => {
    const message = byId(id);
    pinned = pinned.filter((entry) => entry.id !== id);
    if (on && message !== undefined) pinned = [message, ...pinned];
    return { pinned };
  };
  server.respond("pinMessage", (params) => setPinned(params.message_id, true));
  server.respond("unpinMessage", (params) => setPinned(params.message_id, false));
  server.respond("updateMessage", (params) => {
    const message = byId(params.message_id);
    if (message !== undefined) {
      Object.assign(message, { content: params.content, updated_at: new Date().toISOString() });
      server.push({ type: "message.updated", payload: { message } });
    }
    return {};
  });
  const services = {
    ...fakeServices({ saveCachedMessages: () => Promise.resolve() }),
    realtime: server.client(),
  };
  window.__chat = { server, push: () => {} } satisfies ChatControl;
  return createAppContext(services, { user: USER });
}

export function MessageActionsScreen() {
  app ??= build();
  return <ChatAreaFrame app={app} width={520} height={600} channel={CHANNEL} currentUser={USER} />;
}
