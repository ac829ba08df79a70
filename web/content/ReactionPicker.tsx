// The quick-reaction picker of a message: the eight quick reactions, each
// looping its animation while the picker is open.
import { QUICK_REACTIONS } from "./reactionAssets";
import { ReactionEmoji } from "./ReactionEmoji";
import "./reactions.css";

const PICKER_EMOJI_PX = 28;

export interface ReactionPickerProps {
  onPick: (emoji: string) => void;
}

export function ReactionPicker({ onPick }: ReactionPickerProps) {
  return (
    <div className="reaction-picker">
      {QUICK_REACTIONS.map((emoji) => (
        <button key={emoji} type="button" className="reaction-picker-emoji" title={emoji} onClick={() => onPick(emoji)}>
          <ReactionEmoji emoji={emoji} size={PICKER_EMOJI_PX} animate loop />
        </button>
      ))}
    </div>
  );
}
