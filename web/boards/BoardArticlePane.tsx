// One board's body: the resizable article list on the left, the open
// article or the composer on the right.
import type { User } from "../server/records";

export interface BoardArticlePaneProps {
  currentUser: User;
  boardId: string;
  /** Raised when the category manager closes: reload categories and articles. */
  categoryVersion: number;
  canManage: boolean;
  isSelfChannel: boolean;
}

export function BoardArticlePane(props: BoardArticlePaneProps) {
  void props;
  return <div className="board-split" />;
}
