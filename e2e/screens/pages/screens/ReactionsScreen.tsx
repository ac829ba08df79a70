// The conversation view of one group channel for reactions: Bob's and the
// user's messages, some with reactions already (one by another client with
// an emoji outside the quick eight), on an in-page server whose
// toggleReaction adds or takes back the user's reaction and answers the
// new list, as the real server does.
import { createAppContext, type AppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { normalizeUser, type Reaction } from "../../../../web/server/records";
import { channel } from "../../../../web/widgets/testing/channels";
import { FakeChatServer, type WireMessage } from "../fakeChatServer";
import type { ChatControl } from "./ChatAreaScreen";
import { ChatAreaFrame } from "./ChatAreaFrame";

const CHANNEL_ID = "c-reactions";
const ME = "me";
const USER =
  normalizeUser({ id: ME, nickname: "Me" }) ??
  (() => {
    throw new Error("the fixture user did not normalise");
  })();
const CHANNEL = channel("group", { id: CHANNEL_ID, name: "Reactions" }, [{ id: "u-bob", userNickname: "Bob" }]);

type ReactedMessage = WireMessage & { reactions: Reaction[] };

/** The reactions of message n of the history (1 to 9). */
const INITIAL: Record<number, Reaction[]> = {
  4: [{ emoji: "👍", count: 2, user_ids: ["u-bob", ME] }],
  7: [
    { emoji: "🔥", count: 1, user_ids: ["u-bob"] },
    { emoji: "🎉", count: 1, user_ids: ["u-bob"] },
    { emoji: "😂", count: 0, user_ids: [] },
  ],
};

function toggled(reactions: Reaction[], emoji: string): Reaction[] {
  const entry = reactions.find((reaction) => reaction.emoji === emoji);
  if (entry === undefined) return [...reactions, { emoji, count: 1, user_ids: [ME] }];
  const had = entry.user_ids.includes(ME);
  const user_ids = had ? entry.user_ids.filter((id) => id !== ME) : [...entry.user_ids, ME];
  return reactions
    .map((reaction) => (reaction === entry ? { emoji, count: user_ids.length, user_ids } : reaction))
    .filter((reaction) => reaction.count > 0);
}

let app: AppContext | null = null;

function build(): AppContext {
  localStorage.clear();
  const server = new FakeChatServer(CHANNEL_ID, 9);
  const now = Date.now();
  const messages: ReactedMessage[] = server.messages.map((message, index) => ({
    ...message,
    created_at: new Date(now - (9 - index) * 60_000).toISOString(),
    reactions: INITIAL[index + 1] ?? [],
  }));
  server.messages = messages;
  server.respond("toggleReaction", (params) => {
    const message = messages.find((entry) => entry.id === params.message_id);
    if (message === undefined) throw new Error("no such message");
    message.reactions = toggled(message.reactions, String(params.emoji));
    return { reactions: message.reactions };
  });
  const services = {
    ...fakeServices({ saveCachedMessages: () => Promise.resolve() }),
    realtime: server.client(),
  };
  window.__chat = { server, push: () => {} } satisfies ChatControl;
  return createAppContext(services, { user: USER });
}

export function ReactionsScreen() {
  app ??= build();
  return <ChatAreaFrame app={app} width={560} height={760} channel={CHANNEL} currentUser={USER} />;
}
