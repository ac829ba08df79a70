// One board's body: the resizable article list on the left, the open
// article or the composer on the right.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { useTranslation } from "react-i18next";

import type { User } from "../server/records";
import { ArticleComposer } from "./ArticleComposer";
import { ArticleView } from "./ArticleView";
import "./BoardList.css";
import { BoardListColumn } from "./BoardListColumn";
import { useBoardLink } from "./boardLink";
import { draggedListWidth, readStoredListWidth, writeStoredListWidth } from "./boardStored";
import type { BoardLink } from "./types";
import { useBoardArticlePane } from "./useBoardArticlePane";
import { useBoardPushes } from "./useBoardPushes";

export interface BoardArticlePaneProps {
  currentUser: User;
  boardId: string;
  /** Raised when the category manager closes: reload categories and articles. */
  categoryVersion: number;
  canManage: boolean;
  isSelfChannel: boolean;
}

export function BoardArticlePane(props: BoardArticlePaneProps) {
  const link = useBoardLink();
  return <BoardArticlePaneOn {...props} link={link} />;
}

/** The pane over a given server link (tests give their own). */
export function BoardArticlePaneOn(props: BoardArticlePaneProps & { link: BoardLink }) {
  const { t } = useTranslation();
  const { pane, list } = useBoardArticlePane(props);
  useBoardPushes(pane);

  const split = useRef<HTMLDivElement | null>(null);
  const [width, setWidth] = useState(readStoredListWidth);
  const stopResize = useRef<(() => void) | null>(null);
  useEffect(() => () => stopResize.current?.(), []);

  const startResize = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = width;
    let latest = startWidth;
    const onMove = (move: MouseEvent) => {
      latest = draggedListWidth(startWidth, move.clientX - startX, split.current?.clientWidth ?? 0);
      setWidth(latest);
    };
    const stop = () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      stopResize.current = null;
    };
    const onUp = () => {
      stop();
      writeStoredListWidth(latest);
    };
    stopResize.current?.();
    stopResize.current = stop;
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
  };

  let detail;
  if (pane.viewMode === "create") {
    detail = <ArticleComposer key={list.composerSerial} pane={pane} />;
  } else if (pane.viewMode === "detail" && pane.openedArticle !== null) {
    detail = <ArticleView pane={pane} />;
  } else {
    detail = (
      <div className="board-empty-detail">
        {pane.articles.length === 0 && !list.loading ? t("board.noPosts") : t("board.selectPostFromList")}
      </div>
    );
  }

  return (
    <div className="board-split" ref={split}>
      <BoardListColumn pane={pane} list={list} width={width} />
      <div
        className="board-resizer"
        title={t("board.dragToResize")}
        role="separator"
        aria-orientation="vertical"
        onMouseDown={startResize}
      />
      <div className="board-detail-col">{detail}</div>
    </div>
  );
}
