// A poll in the conversation: choices, results, the deadline and closing.
import type { Message } from "../server/records";

export interface PollBubbleProps {
  msg: Message;
  currentUserId: string;
  onEdit?: () => void;
}

export function PollBubble({ msg }: PollBubbleProps) {
  return <div className="poll-bubble">{msg.content}</div>;
}
