// Three photo messages in a channel whose server holds 250 media messages
// (the clicked ones among them; by bare storage paths), with the rows'
// gallery opener of the conversation view. The test reads the server's
// calls through window.__gallery and the window commands through the fake
// shell.
import { useState } from "react";

import {
  createChannelGallery,
  MessageRows,
  type MediaRpc,
  type RowCallbacks,
  type RowContext,
  type RowItem,
} from "../../../../web/conversation";
import type { Message, User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";

export const GALLERY_STORAGE = "http://storage.screens.test";
const ME = "u-me";
const BOB = { id: "u-bob", nickname: "Bob", avatar_url: null, official: false } as User;
const TOTAL = 250;

declare global {
  interface Window {
    __gallery?: { calls: { offset: number; limit: number }[] };
  }
}

function photoMessage(n: number): Message {
  return {
    id: `m${n}`,
    channel_id: "c1",
    sender_id: BOB.id,
    sender: BOB,
    type: "image",
    content: "",
    attachments: [
      {
        id: `a${n}`,
        type: "image",
        mime_type: "image/jpeg",
        original_url: `chat/c1/p${n}.jpg`,
        thumbnail_url: `chat/c1/p${n}_t.jpg`,
        filename: `p${n}.jpg`,
        size: 10,
      },
    ],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: new Date(Date.UTC(2026, 0, 1, 9, 0, n)).toISOString(),
  };
}

// Newest first, as the server lists media.
const ALL = Array.from({ length: TOTAL }, (_, i) => photoMessage(TOTAL - i));
const SHOWN: RowItem[] = [photoMessage(1), photoMessage(2), photoMessage(3)];

// One record of the calls for the page, however often the screen renders.
const calls: { offset: number; limit: number }[] = [];

function mediaServer(): MediaRpc {
  window.__gallery = { calls };
  const rpc = (method: string, params: { offset: number; limit: number }) => {
    if (method !== "getChannelMedia") return Promise.reject(new Error(`unexpected ${method}`));
    calls.push({ offset: params.offset, limit: params.limit });
    const messages = ALL.slice(params.offset, params.offset + params.limit);
    return Promise.resolve({ messages, has_more: params.offset + messages.length < TOTAL });
  };
  return { rpc } as unknown as MediaRpc;
}

const CONTEXT: RowContext = {
  userId: ME,
  otherMemberCount: 1,
  readMarks: new Map(),
  pinnedIds: new Set(),
  starredIds: new Set(),
};

const ignore = () => undefined;

export function GalleryScreen() {
  StorageClient.client().initialize(GALLERY_STORAGE);
  const [gallery] = useState(() => createChannelGallery(mediaServer()));
  const callbacks: RowCallbacks = {
    jumpToMessage: ignore,
    applyReaction: ignore,
    openProfile: ignore,
    openFullTextWindow: ignore,
    openGallery: (attachmentId) => void gallery.open("c1", attachmentId, SHOWN),
    retryPendingSend: ignore,
    cancelPendingSend: ignore,
  };
  return (
    <div style={{ display: "flex", flexDirection: "column", padding: 16, width: 400 }}>
      <MessageRows items={SHOWN} context={CONTEXT} channelType="direct" botChannel={false} callbacks={callbacks} />
    </div>
  );
}
