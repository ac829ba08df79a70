// The new-conversation dialog: a one-to-one chat, a group chat or a meeting.
import type { Channel, User } from "../server/records";
import type { NewConversationMode } from "./SidebarHeader";

export const MEETING_MAX_PARTICIPANTS = 10;

export interface CreateChannelModalProps {
  currentUser: User;
  currentTenantId: string;
  /** Fixes the first mode and hides the back button. */
  initialMode?: NewConversationMode;
  onClose: () => void;
  onCreated: (channel: Channel) => void;
  onMeetingCreated: (meetingId: string) => void;
  onCreateWorkspace: () => void;
}

export function CreateChannelModal(props: CreateChannelModalProps) {
  void props;
  return null;
}
