// Writing a new article or editing one: title, category, text and up to
// ten photos and five files.
import type { BoardPaneApi } from "./types";

export interface ArticleComposerProps {
  pane: BoardPaneApi;
}

export function ArticleComposer(props: ArticleComposerProps) {
  void props;
  return <div className="board-pane" />;
}
