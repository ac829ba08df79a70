// The quick-reaction picker of a message: the eight quick reactions, each
// looping its animation while the picker is open.
import clsx from "clsx";
import { useLayoutEffect, useRef, useState } from "react";

import { QUICK_REACTIONS } from "./reactionAssets";
import { ReactionEmoji } from "./ReactionEmoji";
import "./reactions.css";

const PICKER_EMOJI_PX = 28;

export interface ReactionPickerProps {
  onPick: (emoji: string) => void;
}

/**
 * True when the picker, laid above its bubble, would start above the top of
 * the scrolling list that holds it (a tall bubble at the top of the list):
 * it then opens below the bubble, where it can be seen and reached.
 */
export function clippedAtListTop(picker: HTMLElement): boolean {
  const list = picker.closest(".chat-messages");
  if (list === null) return false;
  return picker.getBoundingClientRect().top < list.getBoundingClientRect().top;
}

export function ReactionPicker({ onPick }: ReactionPickerProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [below, setBelow] = useState(false);
  useLayoutEffect(() => {
    if (ref.current !== null && clippedAtListTop(ref.current)) setBelow(true);
  }, []);
  return (
    <div ref={ref} className={clsx("reaction-picker", below && "below")}>
      {QUICK_REACTIONS.map((emoji) => (
        <button key={emoji} type="button" className="reaction-picker-emoji" title={emoji} onClick={() => onPick(emoji)}>
          <ReactionEmoji emoji={emoji} size={PICKER_EMOJI_PX} animate loop />
        </button>
      ))}
    </div>
  );
}
