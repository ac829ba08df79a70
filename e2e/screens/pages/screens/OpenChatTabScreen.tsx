// The open-chat tab against the stand-ins: the real-time socket of ?ws= with
// the access token of ?token=, the open-chat store bound to it and its push
// fan-out started, as at boot. The root's part is played here: the selection
// (logged as "select:<kind>:<id>"), the header's create and settings
// requests (window.__openChatTab.openModal) and the phone verification
// ("phoneVerify").
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/appContext";
import {
  OpenChatSidebar,
  openChatSeams,
  type OpenChatModalRequest,
  type OpenChatSelection,
} from "../../../../web/openchat";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storeTokens } from "../../../../web/server/tokens";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import "../../../../web/navigation/Sidebar.css";
import { logEvent } from "../screenHooks";

export interface OpenChatTabControl {
  openModal(modal: OpenChatModalRequest): void;
  /** One round trip on the page's socket: answers sent before it have been received once it resolves. */
  ping(): Promise<void>;
}

declare global {
  interface Window {
    __openChatTab?: OpenChatTabControl;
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
  const built = createAppContext({ ...fakeServices(), realtime });
  openChatSeams(built.services).startOpenChatFanOut?.();
  return built;
}

export function OpenChatTabScreen() {
  app ??= build();
  const { realtime } = app.services;
  const [selection, setSelection] = useState<OpenChatSelection | null>(null);
  const [modal, setModal] = useState<OpenChatModalRequest>(null);

  useEffect(() => {
    window.__openChatTab = {
      openModal: setModal,
      async ping() {
        await realtime.rpc("ping", {});
      },
    };
  }, [realtime]);

  return (
    <AppContextProvider value={app}>
      <div className="sidebar" style={{ width: 320, height: "var(--app-vh, 100vh)" }}>
        <div className="sidebar-content">
          <OpenChatSidebar
            selection={selection}
            onSelect={(next) => {
              logEvent(next === null ? "select:none" : `select:${next.kind}:${next.id}`);
              setSelection(next);
            }}
            modal={modal}
            onModalChange={(next) => {
              logEvent(`modal:${next ?? "none"}`);
              setModal(next);
            }}
            onOpenPhoneVerify={() => logEvent("phoneVerify")}
          />
        </div>
      </div>
    </AppContextProvider>
  );
}
