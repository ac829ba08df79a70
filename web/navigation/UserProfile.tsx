// Another person's profile: embedded as the detail pane, or as a side panel
// over the conversation.
import type { User } from "../server/records";

export type CallKind = "audio" | "video";

export interface UserProfileProps {
  user: User;
  onClose: () => void;
  onStartCall?: (userId: string, kind: CallKind, user: User) => void;
  onBlocked?: () => void;
  onSendMessage?: () => void;
  embedded?: boolean;
  isNarrow?: boolean;
  channelId?: string;
  isBot?: boolean;
}

export function UserProfile(props: UserProfileProps) {
  void props;
  return null;
}
