// The full-window board screen of one channel: the bar with the board
// picker and the management menu, the chosen board's article pane, and the
// board and category managers.
import type { User } from "../server/records";

export interface BoardScreenProps {
  channelId: string;
  channelName: string;
  /** A ready image address (the channel picture's thumbnail), or nothing. */
  channelAvatarUrl?: string;
  isSelfChannel: boolean;
  currentUser: User;
  onClose: () => void;
}

export function BoardScreen(props: BoardScreenProps) {
  void props;
  return <div className="board-screen-overlay" />;
}
