// The reactions under a bubble: one chip per emoji with a count above 0, in
// the server's order, marked when the user is among those who reacted. A
// bot chat shows them inert.
import clsx from "clsx";

import { ReactionChip } from "../content";
import type { Reaction } from "../server/records";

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
        <ReactionChip
          key={reaction.emoji}
          emoji={reaction.emoji}
          count={reaction.count}
          isMine={reaction.user_ids.includes(currentUserId)}
          onClick={onChoose === null ? null : () => onChoose(reaction.emoji)}
        />
      ))}
    </div>
  );
}
