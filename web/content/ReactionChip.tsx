// One reaction under a message: the emoji and, above one, its count. A chip
// that has just become the user's own plays its animation once, when the
// user's own pick (marked as sent) is what made it theirs.
import clsx from "clsx";
import { useEffect, useState } from "react";

import { ReactionEmoji } from "./ReactionEmoji";
import { consumeSentReaction, markReactionSent } from "./sentReaction";
import "./reactions.css";

const CHIP_EMOJI_PX = 22;

export interface ReactionChipProps {
  emoji: string;
  count: number;
  isMine: boolean;
  /** Null where the chip does nothing (a bot chat). */
  onClick: (() => void) | null;
}

export function ReactionChip({ emoji, count, isMine, onClick }: ReactionChipProps) {
  // Each fresh sending mounts a new emoji (the counter is its key) that plays once.
  const [plays, setPlays] = useState(0);
  useEffect(() => {
    // The mark is outside React and taken once; reading it during render would lose it to a repeated render.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (isMine && consumeSentReaction(emoji)) setPlays((current) => current + 1);
  }, [isMine, emoji]);

  return (
    <button
      type="button"
      className={clsx("reaction-chip", isMine && "mine")}
      disabled={onClick === null}
      onClick={(event) => {
        event.stopPropagation();
        if (onClick === null) return;
        // Adding one's reaction is a sending; taking it back is not.
        if (!isMine) markReactionSent(emoji);
        onClick();
      }}
    >
      <ReactionEmoji key={plays} emoji={emoji} size={CHIP_EMOJI_PX} animate={plays > 0} />
      {count > 1 && <span className="reaction-chip-count">{count}</span>}
    </button>
  );
}
