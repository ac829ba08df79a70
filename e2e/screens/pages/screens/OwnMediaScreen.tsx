// Rows whose bubbles draw no frame of their own, with the default bubble
// colours applied as the signed-in window does (blue with white text for
// own messages): a photo with a caption and a file, from each side.
import { useEffect } from "react";

import { applyBubbleColors } from "../../../../web/appearance/bubbleColors";
import { MessageRows, type RowCallbacks, type RowContext, type RowItem } from "../../../../web/conversation";
import type { Attachment, User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";

const person = (id: string, nickname: string): User => ({ id, nickname, avatar_url: null, official: false }) as User;
const ME = person("u-me", "Me");
const BOB = person("u-bob", "Bob");

const photo: Attachment = {
  id: "a-photo",
  type: "image",
  mime_type: "image/png",
  original_url: "chat/c1/photo.png",
  thumbnail_url: "",
  filename: "photo.png",
  size: 100,
  width: 200,
  height: 100,
};
const file: Attachment = {
  id: "a-file",
  type: "file",
  mime_type: "text/plain",
  original_url: "chat/c1/notes.txt",
  thumbnail_url: "",
  filename: "notes.txt",
  size: 120,
};

function row(id: string, sender: User, type: string, content: string, attachment: Attachment): RowItem {
  return {
    id,
    channel_id: "c1",
    sender_id: sender.id,
    sender,
    type,
    content,
    attachments: [attachment],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: new Date(2026, 0, 1, 9, Number(id.slice(-1))).toISOString(),
  };
}

const ITEMS: RowItem[] = [
  row("other-photo1", BOB, "image", "A photo with a description", photo),
  row("other-file2", BOB, "file", "", file),
  row("mine-photo3", ME, "image", "A photo with a description", photo),
  row("mine-file4", ME, "file", "", file),
];

const CONTEXT: RowContext = {
  userId: ME.id,
  otherMemberCount: 1,
  readMarks: new Map(),
  pinnedIds: new Set(),
  starredIds: new Set(),
};

const ignore = () => undefined;
const CALLBACKS: RowCallbacks = {
  jumpToMessage: ignore,
  applyReaction: ignore,
  openProfile: ignore,
  openFullTextWindow: ignore,
  retryPendingSend: ignore,
  cancelPendingSend: ignore,
};

export function OwnMediaScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  useEffect(() => applyBubbleColors("blue", "gray"), []);
  return (
    <div style={{ display: "flex", flexDirection: "column", padding: 16, background: "var(--bg-chat)" }}>
      <MessageRows items={ITEMS} context={CONTEXT} channelType="direct" botChannel={false} callbacks={CALLBACKS} />
    </div>
  );
}
