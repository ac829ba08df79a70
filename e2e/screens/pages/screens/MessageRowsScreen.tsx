// A conversation's rows without the list around them: two days, a run of
// Bob's messages across a minute boundary, Carol, a system line, own
// messages with read counts, a reply quote, a 13-line text, a long
// paragraph that fits only in a wide window, reactions, a file upload in
// progress and a failed text. "View full" shows the text below the rows.
import { useState } from "react";

import { MessageRows, type RowCallbacks, type RowContext, type RowItem } from "../../../../web/conversation";
import type { User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";

const ME = "u-me";
const person = (id: string, nickname: string): User => ({ id, nickname, avatar_url: null, official: false }) as User;
const BOB = person("u-bob", "Bob");
const CAROL = person("u-carol", "Carol");
const MYSELF = person(ME, "Me");

const today = new Date();
const at = (daysAgo: number, hour: number, minute: number, second = 0) =>
  new Date(today.getFullYear(), today.getMonth(), today.getDate() - daysAgo, hour, minute, second).toISOString();

let seq = 0;
function message(sender: User, created_at: string, content: string, extra: Partial<RowItem> = {}): RowItem {
  seq += 1;
  return {
    id: `m${seq}`,
    channel_id: "c1",
    sender_id: sender.id,
    sender,
    type: "text",
    content,
    attachments: [],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at,
    ...extra,
  };
}

const THIRTEEN_LINES = Array.from({ length: 13 }, (_, i) => `Line ${i + 1}`).join("\n");
const PARAGRAPH = "A paragraph that wraps onto many lines in a narrow window. ".repeat(10).trim();

const quoted = message(BOB, at(1, 18, 0), "Are we still on for Friday?");

const ITEMS: RowItem[] = [
  quoted,
  message(BOB, at(0, 9, 0, 5), "Morning!"),
  message(BOB, at(0, 9, 0, 40), "Coffee first."),
  message(BOB, at(0, 9, 1, 10), "Then the review."),
  message(CAROL, at(0, 9, 2), "Count me in", { reactions: [{ emoji: "👍", count: 2, user_ids: [ME, "u-bob"] }] }),
  message(BOB, at(0, 9, 3), "Carol joined the chat", { type: "system" }),
  message(MYSELF, at(0, 9, 4), "Yes, Friday at six.", { reply_to_id: quoted.id, reply_to: quoted }),
  message(MYSELF, at(0, 9, 5), THIRTEEN_LINES, { id: "thirteen" }),
  message(BOB, at(0, 9, 6), PARAGRAPH, { id: "paragraph" }),
  message(MYSELF, at(0, 9, 7), "report.pdf", {
    id: "pending_a",
    type: "file",
    pending: { clientMsgId: "a", status: "uploading", uploadProgress: 0.4 },
  }),
  message(MYSELF, at(0, 9, 8), "This one did not go", {
    id: "pending_b",
    pending: { clientMsgId: "b", status: "failed", uploadProgress: 0 },
  }),
];

const CONTEXT: RowContext = {
  userId: ME,
  otherMemberCount: 2,
  readMarks: new Map([["u-bob", at(0, 9, 4, 30)]]),
  pinnedIds: new Set(["m4"]),
  starredIds: new Set(),
};

const ignore = () => undefined;

export function MessageRowsScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  const [fullText, setFullText] = useState<string | null>(null);
  const callbacks: RowCallbacks = {
    jumpToMessage: ignore,
    applyReaction: ignore,
    openProfile: ignore,
    openFullTextWindow: (content) => setFullText(content),
    retryPendingSend: ignore,
    cancelPendingSend: ignore,
  };
  return (
    <div
      className="test-rows"
      style={{ display: "flex", flexDirection: "column", padding: 16, background: "var(--bg-chat)" }}
    >
      <MessageRows items={ITEMS} context={CONTEXT} channelType="group" botChannel={false} callbacks={callbacks} />
      {fullText !== null && <pre className="test-full-text">{fullText}</pre>}
    </div>
  );
}
