// A meeting invitation in the conversation, with its live state and join button.
import type { Message } from "../server/records";

export interface MeetingBubbleProps {
  msg: Message;
  isMine: boolean;
  onJoin: (meetingId: string) => void;
}

export function MeetingBubble({ msg }: MeetingBubbleProps) {
  return <div className="call-bubble meeting-bubble">{msg.content}</div>;
}
