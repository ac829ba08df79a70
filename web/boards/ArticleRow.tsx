// One article in the list: number and title with its counts, the first
// line of the text, author, category and time, and the first picture.
import { clsx } from "clsx";
import { useTranslation } from "react-i18next";

import { firstContentLine, firstImageAttachment, rowCounts, rowCountTexts } from "./articleRowDisplay";
import { BoardAvatar } from "./BoardAvatar";
import { boardThumbnailUrl, formatBoardTime } from "./boardDisplay";
import type { Article } from "./types";

const ROW_AVATAR_PX = 18;
const ROW_THUMBNAIL_REQUEST_PX = 120;

export interface ArticleRowProps {
  article: Article;
  categoryName: string | null;
  selectionMode: boolean;
  manageable: boolean;
  checked: boolean;
  active: boolean;
  onMouseDown: (button: number) => void;
  onPressEnd: () => void;
  onClick: () => void;
}

export function ArticleRow(props: ArticleRowProps) {
  const { article, categoryName, selectionMode, manageable, checked, active } = props;
  const { t } = useTranslation();
  const counts = rowCountTexts(rowCounts(article));
  const firstLine = firstContentLine(article.content);
  const image = firstImageAttachment(article);
  const name = article.author.nickname || t("common.unknown");
  return (
    <div
      className={clsx(
        "board-row",
        selectionMode && checked && "checked",
        !selectionMode && active && "active",
        selectionMode && !manageable && "dimmed",
      )}
      data-board-id={article.id}
      role="button"
      tabIndex={0}
      onMouseDown={(event) => props.onMouseDown(event.button)}
      onMouseUp={props.onPressEnd}
      onMouseLeave={props.onPressEnd}
      onClick={props.onClick}
      onKeyDown={(event) => {
        if (event.key === "Enter" && event.target === event.currentTarget) props.onClick();
      }}
    >
      {selectionMode && manageable && (
        <input
          className="board-row-check"
          type="checkbox"
          checked={checked}
          readOnly
          tabIndex={-1}
          aria-label={article.title}
        />
      )}
      <div className="board-row-main">
        <div className="board-row-title">
          {article.seq > 0 && <span className="board-seq-num">{`#${article.seq}  `}</span>}
          <span className="board-row-title-text">{article.title}</span>
          {counts.length > 0 && (
            <span className="board-row-counts">
              {counts.map((text) => (
                <span key={text}>{text}</span>
              ))}
            </span>
          )}
        </div>
        {firstLine !== null && <div className="board-row-content">{firstLine}</div>}
        <div className="board-row-meta">
          <BoardAvatar url={article.author.avatar_url} name={name} size={ROW_AVATAR_PX} />
          <span className="board-row-author">{name}</span>
          {categoryName !== null && <span className="board-row-category">{categoryName}</span>}
          <span className="board-row-time">{formatBoardTime(article.created_at)}</span>
        </div>
      </div>
      {image !== null && (
        <img
          className="board-row-thumb"
          src={boardThumbnailUrl(image.original_url, ROW_THUMBNAIL_REQUEST_PX)}
          alt=""
          loading="lazy"
          draggable={false}
        />
      )}
    </div>
  );
}
