// The pop-up of one message at the pointer: quick reactions, then the
// entries the message, the user's role and the room's state allow.
import { useTranslation } from "react-i18next";

import { QUICK_REACTIONS } from "../content";
import {
  menuPosition,
  messageMenuEntries,
  showsQuickReactions,
  type MessageMenuContext,
  type MessageMenuEntry,
} from "./contextMenu";

const ENTRY_TEXT: Record<MessageMenuEntry, string> = {
  unhide: "openChat.unhide",
  reply: "openChat.reply",
  copy: "openChat.copy",
  pin: "openChat.pin",
  unpin: "openChat.unpin",
  edit: "openChat.edit",
  delete: "openChat.deleteMessage",
  hide: "openChat.hideMessage",
  report: "openChat.report",
};

const DANGER: ReadonlySet<MessageMenuEntry> = new Set(["delete", "report"]);

export interface MessageContextMenuProps {
  context: MessageMenuContext;
  x: number;
  y: number;
  onReact: (emoji: string) => void;
  onEntry: (entry: MessageMenuEntry) => void;
}

export function MessageContextMenu({ context, x, y, onReact, onEntry }: MessageContextMenuProps) {
  const { t } = useTranslation();
  const entries = messageMenuEntries(context);
  const reactions = showsQuickReactions(context);
  if (entries.length === 0 && !reactions) return null;
  const { left, top } = menuPosition(x, y, entries.length, { width: window.innerWidth, height: window.innerHeight });
  return (
    <div
      className="oc-popup oc-context-menu"
      style={{ left, top }}
      role="menu"
      onClick={(event) => event.stopPropagation()}
    >
      {reactions && (
        <div className="oc-quick-reactions">
          {QUICK_REACTIONS.map((emoji) => (
            <button key={emoji} type="button" onClick={() => onReact(emoji)}>
              {emoji}
            </button>
          ))}
        </div>
      )}
      {entries.map((entry) => (
        <button
          key={entry}
          type="button"
          role="menuitem"
          className={DANGER.has(entry) ? "oc-menu-entry danger" : "oc-menu-entry"}
          onClick={() => onEntry(entry)}
        >
          {t(ENTRY_TEXT[entry])}
        </button>
      ))}
    </div>
  );
}
