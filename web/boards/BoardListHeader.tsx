// The top of the list column: the heading with the count and "Write", or,
// in selection mode, the selected count with move, delete and cancel.
import { useRef } from "react";
import { useTranslation } from "react-i18next";

import type { ArticleSelection } from "./useArticleSelection";
import { useOutsideMouseDown } from "./useOutsideMouseDown";
import type { BoardCategory } from "./types";

export interface BoardListHeaderProps {
  total: number;
  categories: BoardCategory[];
  selection: ArticleSelection;
  onWrite: () => void;
}

export function BoardListHeader({ total, categories, selection, onWrite }: BoardListHeaderProps) {
  const { t } = useTranslation();
  const moveArea = useRef<HTMLDivElement | null>(null);
  useOutsideMouseDown([moveArea], () => selection.setMoveMenuOpen(false), selection.moveMenuOpen);

  if (!selection.active) {
    return (
      <div className="board-header">
        <h2 className="board-heading">
          {t("common.board")}
          <span className="board-count">{total}</span>
        </h2>
        <button type="button" className="board-create-btn" onClick={onWrite}>
          {"+ " + t("board.writePost")}
        </button>
      </div>
    );
  }

  const nothing = selection.selectedIds.length === 0 || selection.busy;
  return (
    <div className="board-header selecting">
      <span className="board-selected-count">{t("board.selectedCount", { count: selection.selectedIds.length })}</span>
      <div className="board-move" ref={moveArea}>
        <button
          type="button"
          className="board-move-btn"
          disabled={nothing}
          aria-expanded={selection.moveMenuOpen}
          onClick={() => selection.setMoveMenuOpen(!selection.moveMenuOpen)}
        >
          {t("board.moveCategory") + " ▾"}
        </button>
        {selection.moveMenuOpen && (
          <div className="board-move-list" role="menu">
            <button type="button" role="menuitem" onClick={() => void selection.moveTo("")}>
              {t("board.uncategorized")}
            </button>
            {categories.map((category) => (
              <button
                key={category.id}
                type="button"
                role="menuitem"
                onClick={() => void selection.moveTo(category.id)}
              >
                {category.name}
              </button>
            ))}
          </div>
        )}
      </div>
      <button
        type="button"
        className="board-select-delete"
        disabled={nothing}
        onClick={() => selection.setDeleteConfirmOpen(true)}
      >
        {t("common.delete")}
      </button>
      <button type="button" className="board-select-cancel" onClick={selection.end}>
        {t("common.cancel")}
      </button>
    </div>
  );
}
