// The conversation view of one group channel in a 420 x 900 px pane, on an
// in-page server holding ?count= messages (300 by default), with the view's
// shared record held by the screen: the test turns selection mode on and
// reads the selection through window.__selection.
import { createAppContext, type AppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { createChatViewStore, type ChatViewStore } from "../../../../web/conversation/chatViewStore";
import { normalizeUser } from "../../../../web/server/records";
import { channel } from "../../../../web/widgets/testing/channels";
import { FakeChatServer } from "../fakeChatServer";
import { ChatAreaFrame } from "./ChatAreaFrame";

export interface SelectionControl {
  server: FakeChatServer;
  view: ChatViewStore;
  /** The selected ids, sorted. */
  selected(): string[];
}

declare global {
  interface Window {
    __selection?: SelectionControl;
  }
}

const CHANNEL_ID = "c-select";
const USER =
  normalizeUser({ id: "me", nickname: "Me" }) ??
  (() => {
    throw new Error("the fixture user did not normalise");
  })();
const CHANNEL = channel("group", { id: CHANNEL_ID, name: "Chat" }, [{ id: "u-bob", userNickname: "Bob" }]);

let app: AppContext | null = null;

function build(): AppContext {
  const count = Number(new URLSearchParams(location.search).get("count") ?? "300");
  localStorage.clear();
  const server = new FakeChatServer(CHANNEL_ID, count);
  const view = createChatViewStore();
  window.__selection = { server, view, selected: () => [...view.get().selectedIds].sort() };
  const services = {
    ...fakeServices({ loadCachedMessages: () => Promise.resolve([]), saveCachedMessages: () => Promise.resolve() }),
    realtime: server.client(),
  };
  return createAppContext(services, { user: USER });
}

export function SelectionScreen() {
  app ??= build();
  return (
    <ChatAreaFrame
      app={app}
      width={420}
      height={900}
      channel={CHANNEL}
      currentUser={USER}
      view={window.__selection?.view}
    />
  );
}
