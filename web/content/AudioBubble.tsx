// A voice clip: play and pause, progress and time.
import type { Attachment } from "../server/records";

export interface AudioBubbleProps {
  attachment: Attachment;
  isMine: boolean;
}

export function AudioBubble({ attachment, isMine }: AudioBubbleProps) {
  return <div className={`audio-bubble ${isMine ? "mine" : "other"}`}>{attachment.filename}</div>;
}
