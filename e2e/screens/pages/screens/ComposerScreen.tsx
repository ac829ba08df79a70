// The composer under a list of the channel's messages, with a server of the
// page's own: its first send fails, later ones are stored (with ?echo=first
// the stored message is pushed before the answer, as a quick server does).
// Every client message id the server saw lands in the screen hooks. The
// buttons on top switch between two channels, as the view does: one
// composer per channel. With ?reply=1 the composer starts answering a
// message of Ann's.
import { useMemo, useRef, useState } from "react";

import { createChatViewStore } from "../../../../web/conversation/chatViewStore";
import { Composer } from "../../../../web/conversation/Composer";
import { MessageRows } from "../../../../web/conversation";
import type { RowCallbacks, RowContext } from "../../../../web/conversation";
import {
  createSendBusyStore,
  reconcileEcho,
  retryTextMessage,
  type ListedMessage,
  type OpenMessageList,
  type TextSendContext,
} from "../../../../web/conversation/textSend";
import { normalizeChannel, normalizeMessage, type Message, type User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";
import { logEvent, screenHooks } from "../screenHooks";

const ME: User = { id: "u-me", nickname: "Me", avatar_url: null, official: false } as User;
const CHANNELS = [
  normalizeChannel({ id: "c-1", type: "group", name: "Team", members: [] }),
  normalizeChannel({ id: "c-2", type: "group", name: "Other", members: [] }),
];

const CONTEXT: RowContext = {
  userId: ME.id,
  otherMemberCount: 2,
  readMarks: new Map(),
  pinnedIds: new Set(),
  starredIds: new Set(),
};

const ignore = () => undefined;

/** The client message ids the server saw, in order. */
function sentIds(): string[] {
  const results = screenHooks().results;
  if (!Array.isArray(results.clientMsgIds)) results.clientMsgIds = [];
  return results.clientMsgIds as string[];
}
const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function ComposerScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  const echoFirst = new URLSearchParams(location.search).get("echo") === "first";
  const [messages, setMessages] = useState<readonly ListedMessage[]>([]);
  const latest = useRef(messages);
  latest.current = messages;
  const busy = useMemo(() => createSendBusyStore(), []);
  const view = useMemo(() => {
    const store = createChatViewStore();
    const target = normalizeMessage({
      id: "m-ann",
      channel_id: "c-1",
      sender_id: "u-ann",
      sender: { id: "u-ann", nickname: "Ann" },
      type: "text",
      content: "Shall we meet at noon by the fountain, or is that too early for everyone?",
      created_at: new Date().toISOString(),
    });
    if (new URLSearchParams(location.search).get("reply") === "1") store.update({ replyTarget: target });
    return store;
  }, []);
  const [composerHeight, setComposerHeight] = useState(0);
  const [openIndex, setOpenIndex] = useState(0);
  const openId = useRef("c-1");

  const textSend = useMemo<TextSendContext>(() => {
    const list: OpenMessageList = {
      openChannelId: () => openId.current,
      editMessages: (edit) => setMessages((current) => edit(current)),
    };
    let stored = 0;
    return {
      pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
      realtime: {
        rpc: async (_method: string, params: { channel_id: string; content: string; client_msg_id: string }) => {
          const seen = sentIds();
          seen.push(params.client_msg_id);
          await wait(150);
          if (seen.length === 1) throw new Error("RPC Error 503: the server is busy");
          stored += 1;
          const wire = {
            id: `srv-${stored}`,
            channel_id: params.channel_id,
            sender_id: ME.id,
            sender: ME,
            type: "text",
            content: params.content,
            created_at: new Date().toISOString(),
            client_msg_id: params.client_msg_id,
          };
          const message = normalizeMessage(wire);
          if (echoFirst && message !== null) list.editMessages((current) => reconcileEcho(current, message));
          return wire;
        },
      },
      user: ME,
      list,
      saveMessage: () => Promise.resolve(),
      emitMessageSent: (_channelId: string, message: Message) => logEvent(`sent ${message.id}`),
      playSentSound: ignore,
      scrollToEnd: ignore,
    };
  }, [echoFirst]);

  const callbacks: RowCallbacks = {
    jumpToMessage: ignore,
    applyReaction: ignore,
    openProfile: ignore,
    openFullTextWindow: ignore,
    retryPendingSend: (item) => {
      const failed = latest.current.find((message) => message.id === item.id);
      if (failed !== undefined) void retryTextMessage(textSend, failed);
    },
    cancelPendingSend: ignore,
  };

  const open = CHANNELS[openIndex];
  if (open === null || open === undefined) throw new Error("the screen's channel did not normalise");
  openId.current = open.id;
  return (
    <div className="chat-area" style={{ height: "100vh", ["--input-area-h" as string]: `${composerHeight}px` }}>
      <div className="screen-channels">
        {CHANNELS.map((channel, index) => (
          <button key={channel?.id} type="button" id={`open-${channel?.id}`} onClick={() => setOpenIndex(index)}>
            {channel?.name}
          </button>
        ))}
      </div>
      <div className="chat-body" style={{ display: "flex", flexDirection: "column" }}>
        <div className="chat-messages" style={{ flex: 1, overflowY: "auto", padding: "16px 16px var(--input-area-h)" }}>
          <MessageRows
            items={messages}
            context={CONTEXT}
            channelType="group"
            botChannel={false}
            callbacks={callbacks}
          />
        </div>
      </div>
      <Composer
        key={open.id}
        channel={open}
        currentUser={ME}
        busy={busy}
        textSend={textSend}
        view={view}
        onPick={(kind) => logEvent(`pick ${kind}`)}
        onHeightChange={(height) => {
          screenHooks().results.composerHeight = height;
          setComposerHeight(height);
        }}
      />
    </div>
  );
}
