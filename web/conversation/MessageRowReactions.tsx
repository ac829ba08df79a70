// The reactions under a bubble: one chip per emoji with its count, marked
// when the user is among those who reacted. A bot chat shows them inert.
import clsx from "clsx";

import type { Reaction } from "../server/records";
import "./MessageRow.css";

export interface MessageReactionsProps {
  reactions: readonly Reaction[];
  currentUserId: string;
  side: "mine" | "other";
  /** Null where reacting is not possible. */
  onChoose: ((emoji: string) => void) | null;
}

export function MessageReactions({ reactions, currentUserId, side, onChoose }: MessageReactionsProps) {
  const shown = reactions.filter((reaction) => reaction.count > 0);
  if (shown.length === 0) return null;
  return (
    <div className={clsx("reaction-chips", side)}>
      {shown.map((reaction) => (
        <button
          key={reaction.emoji}
          type="button"
          className={clsx("reaction-chip", reaction.user_ids.includes(currentUserId) && "mine")}
          disabled={onChoose === null}
          onClick={(event) => {
            event.stopPropagation();
            onChoose?.(reaction.emoji);
          }}
        >
          <span className="reaction-chip-emoji">{reaction.emoji}</span>
          <span className="reaction-chip-count">{reaction.count}</span>
        </button>
      ))}
    </div>
  );
}
