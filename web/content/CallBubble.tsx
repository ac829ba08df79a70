// A one-to-one call's record in the conversation.
import type { Message } from "../server/records";

export interface CallBubbleProps {
  msg: Message;
  currentUserId: string;
  isMine: boolean;
}

export function CallBubble({ msg }: CallBubbleProps) {
  return <div className="call-bubble">{msg.content}</div>;
}
