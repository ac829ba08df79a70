// The conversation view of one group channel in a 420 x 600 px pane, on an
// in-page server holding ?count= messages (300 by default). ?cached=N puts
// the newest N in the local cache first (their texts say "cached"), and
// ?hold=getMessages holds the first server page. The last message quotes
// ?quote= (a message number), so that its quote jumps there. The test drives
// the server through window.__chat.
import { createAppContext, type AppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import type { CachedMessage } from "../../../../web/server/localCache";
import { normalizeUser } from "../../../../web/server/records";
import { channel } from "../../../../web/widgets/testing/channels";
import { FakeChatServer, messageId, timeOf, wireMessage } from "../fakeChatServer";
import { ChatAreaFrame } from "./ChatAreaFrame";

export interface ChatControl {
  server: FakeChatServer;
  /** Pushes message number n (after the history) from Bob. */
  push(n: number): void;
}

declare global {
  interface Window {
    __chat?: ChatControl;
  }
}

const CHANNEL_ID = "c-chat";
const USER =
  normalizeUser({ id: "me", nickname: "Me" }) ??
  (() => {
    throw new Error("the fixture user did not normalise");
  })();
const CHANNEL = channel("group", { id: CHANNEL_ID, name: "Chat" }, [{ id: "u-bob", userNickname: "Bob" }]);

let app: AppContext | null = null;

function build(): AppContext {
  const query = new URLSearchParams(location.search);
  const count = Number(query.get("count") ?? "300");
  const cached = Number(query.get("cached") ?? "0");
  const quote = query.get("quote");
  localStorage.clear();
  const server = new FakeChatServer(CHANNEL_ID, count);
  const last = server.messages.at(-1);
  if (quote !== null && last !== undefined) {
    const target = server.messages.find((message) => message.id === messageId(Number(quote)));
    if (target !== undefined) Object.assign(last, { reply_to_id: target.id, reply_to: target });
  }
  for (const method of (query.get("hold") ?? "").split(",")) if (method !== "") server.hold(method);
  const cacheRows: CachedMessage[] = Array.from({ length: Math.min(cached, count) }, (_, i) => {
    const message = wireMessage(CHANNEL_ID, count - Math.min(cached, count) + 1 + i, "cached");
    const { id, channel_id, sender_id, type, content, created_at } = message;
    return { id, channel_id, sender_id, type, content, created_at, sender: normalizeUser(message.sender) };
  });
  const services = {
    ...fakeServices({
      loadCachedMessages: () => Promise.resolve(cacheRows),
      saveCachedMessages: () => Promise.resolve(),
    }),
    realtime: server.client(),
  };
  window.__chat = {
    server,
    push: (n) => server.pushNew({ ...wireMessage(CHANNEL_ID, n), sender_id: "u-bob", created_at: timeOf(n) }),
  };
  return createAppContext(services, { user: USER });
}

export function ChatAreaScreen() {
  app ??= build();
  return <ChatAreaFrame app={app} width={420} height={600} channel={CHANNEL} currentUser={USER} />;
}
