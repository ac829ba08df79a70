// The conversation view with its header, for one conversation of the kind
// ?kind= names (direct, bot, group, public, self, and soleGroup and
// soleDirect where the user is the only member), on an in-page server.
// ?boards=2,5 gives the channel two boards with five posts.
// ?tenant= is the current workspace (the personal one by default);
// ?refuse=method,... makes those methods answer 403 and ?hold=method,...
// holds their calls until the test releases them. The test reads the
// server's calls and the leaves asked for through window.__header.
import { createAppContext, PERSONAL_TENANT_ID, type AppContext } from "../../../../web/app";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { normalizeUser, type Channel } from "../../../../web/server/records";
import { channel } from "../../../../web/widgets/testing/channels";
import { FakeChatServer } from "../fakeChatServer";
import { ChatAreaFrame } from "./ChatAreaFrame";

export interface HeaderControl {
  server: FakeChatServer;
  /** The channel ids `onLeaveChannel` was called with. */
  left: string[];
}

declare global {
  interface Window {
    __header?: HeaderControl;
  }
}

const USER =
  normalizeUser({ id: "me", nickname: "Me" }) ??
  (() => {
    throw new Error("the fixture user did not normalise");
  })();

const BOB = { id: "u-bob", userNickname: "Bob" };
const CAROL = { id: "u-carol", userNickname: "Carol" };

function channelOfKind(kind: string): Channel {
  const id = `c-${kind}`;
  switch (kind) {
    case "bot":
      return channel("direct", { id, owner_id: "me", settings: { bot: true } }, [
        { id: "u-bot", userNickname: "Helper" },
      ]);
    case "group":
      return channel("group", { id, name: "Team", owner_id: "me" }, [BOB, CAROL]);
    case "public":
      return channel("public", { id, name: "News", owner_id: "u-bob", member_count: 2 }, [BOB]);
    case "soleGroup":
      return channel("group", { id, name: "Alone", owner_id: "me" });
    case "soleDirect":
      return channel("direct", { id, owner_id: "me", peer_status: "left" });
    case "self":
      return channel("self", { id, owner_id: "me" });
    default:
      return channel("direct", { id, owner_id: "me" }, [BOB]);
  }
}

let built: { app: AppContext; channel: Channel; tenant: string } | null = null;

function build() {
  const query = new URLSearchParams(location.search);
  localStorage.clear();
  const room = channelOfKind(query.get("kind") ?? "direct");
  const server = new FakeChatServer(room.id, 5);
  for (const method of (query.get("refuse") ?? "").split(",")) {
    if (method !== "") server.answerWith(method, { error: { code: 403, message: `${method} is not allowed` } });
  }
  const boards = query.get("boards");
  if (boards !== null) {
    const [board_count, article_count] = boards.split(",").map(Number);
    server.answerWith("getChannelBoardStats", { result: { board_count, article_count } });
  }
  for (const method of (query.get("hold") ?? "").split(",")) if (method !== "") server.hold(method);
  const left: string[] = [];
  window.__header = { server, left };
  const services = {
    ...fakeServices({ loadCachedMessages: () => Promise.resolve([]), saveCachedMessages: () => Promise.resolve() }),
    realtime: server.client(),
  };
  return {
    app: createAppContext(services, { user: USER }),
    channel: room,
    tenant: query.get("tenant") ?? PERSONAL_TENANT_ID,
  };
}

export function ChatHeaderScreen() {
  built ??= build();
  const { app, channel: room, tenant } = built;
  return (
    <ChatAreaFrame
      app={app}
      width={640}
      height={600}
      channel={room}
      currentUser={USER}
      currentTenantId={tenant}
      onLeaveChannel={(id) => window.__header?.left.push(id)}
      onStartCall={() => {}}
    />
  );
}
