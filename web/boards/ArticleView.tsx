// The open article in the detail column: its text and attachments, its
// comment threads, and the comment input below.
import type { BoardPaneApi } from "./types";

export interface ArticleViewProps {
  pane: BoardPaneApi;
}

export function ArticleView(props: ArticleViewProps) {
  void props;
  return <div className="board-pane" />;
}
