// A checklist of the signed-in creator's with three items, two of them
// ticked, that ticks, completes and reopens in place; and the editor, opened
// by a button, whose submitted result is written below it.
import { useState } from "react";

import { ChecklistBubble } from "../../../../web/content";
import { ChecklistEditor } from "../../../../web/content/ChecklistEditor";
import {
  normalizeChannelMember,
  normalizeMessage,
  type ChannelMember,
  type Message,
} from "../../../../web/server/records";

const ME = "u-me";
const BOB = "u-bob";

const members = [
  { user_id: ME, nickname: "", user: { id: ME, nickname: "Me" } },
  { user_id: BOB, nickname: "", user: { id: BOB, nickname: "Bob" } },
]
  .map(normalizeChannelMember)
  .filter((member): member is ChannelMember => member !== null);

const tick = (userId: string) => ({ user_id: userId, at: "2026-01-02T00:00:00.000Z" });

const initial = normalizeMessage({
  id: "m-checklist",
  channel_id: "c1",
  sender_id: ME,
  type: "checklist",
  content: "Moving day",
  created_at: "2026-01-01T00:00:00.000Z",
  metadata: {
    title: "Moving day",
    items: [
      { id: "i-1", text: "Boxes" },
      { id: "i-2", text: "Van" },
      { id: "i-3", text: "Pizza for the helpers" },
    ],
    checks: { "i-1": tick(ME), "i-2": tick(BOB) },
    completed: false,
    created_by: ME,
    anyone_can_edit: false,
  },
}) as Message;

export function ChecklistScreen() {
  const [message, setMessage] = useState(initial);
  const [editing, setEditing] = useState(false);
  const [submitted, setSubmitted] = useState<string | null>(null);
  const metadata = message.metadata ?? {};
  const checks = (metadata.checks ?? {}) as Record<string, unknown>;
  const change = (fields: Record<string, unknown>) =>
    setMessage((current) => ({ ...current, metadata: { ...current.metadata, ...fields } }));

  return (
    <div style={{ padding: 16, display: "flex", flexDirection: "column", gap: 16, alignItems: "flex-start" }}>
      <div className="message-bubble test-bubble" style={{ background: "var(--bg-message-other)" }}>
        <ChecklistBubble
          msg={message}
          currentUserId={ME}
          members={members}
          onToggle={(itemId, checked) => {
            const others = Object.entries(checks).filter(([id]) => id !== itemId);
            change({ checks: Object.fromEntries(checked ? [...others, [itemId, tick(ME)]] : others) });
          }}
          onEdit={() => setEditing(true)}
          onSetCompleted={(completed) => change({ completed })}
        />
      </div>
      <button type="button" className="test-open-editor" onClick={() => setEditing(true)}>
        New checklist
      </button>
      {editing && (
        <ChecklistEditor
          onSubmit={(title, items, anyoneCanEdit, completed) => {
            setEditing(false);
            setSubmitted(JSON.stringify({ title, items, anyoneCanEdit, completed }));
          }}
          onClose={() => setEditing(false)}
        />
      )}
      {submitted !== null && <pre className="test-submitted">{submitted}</pre>}
    </div>
  );
}
