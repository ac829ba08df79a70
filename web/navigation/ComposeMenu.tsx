// The chats tab's compose menu: a one-to-one chat, a group chat or a meeting.
import type { NewConversationMode } from "./SidebarHeader";

export interface ComposeMenuProps {
  onChoose: (mode: NewConversationMode) => void;
  onClose: () => void;
}

export function ComposeMenu(props: ComposeMenuProps) {
  void props;
  return null;
}
