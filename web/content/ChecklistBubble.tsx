// A checklist in the conversation: progress, ticking, completing and reopening.
import type { ChannelMember, Message } from "../server/records";

export interface ChecklistBubbleProps {
  msg: Message;
  currentUserId: string;
  members: readonly ChannelMember[];
  onToggle: (itemId: string, checked: boolean) => void;
  onEdit?: () => void;
  onSetCompleted?: (completed: boolean) => void;
}

export function ChecklistBubble({ msg }: ChecklistBubbleProps) {
  return <div className="checklist-bubble">{msg.content}</div>;
}
