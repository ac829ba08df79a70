// Narrowing the list to some authors: the user's own articles and each
// other author, every tick applied at once.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { normalizeBoardAuthor } from "../server/featureRecords";
import { objectOrEmpty, readList } from "../server/jsonRead";
import "../styles/dialogs.css";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";
import { EMPTY_BOARD_FILTER } from "./boardStored";
import type { BoardAuthor, BoardAuthorFilter, BoardLink } from "./types";

export interface AuthorFilterDialogProps {
  link: BoardLink;
  boardId: string;
  currentUserId: string;
  filter: BoardAuthorFilter;
  onChange: (filter: BoardAuthorFilter) => void;
  onClose: () => void;
}

export function toggleAuthor(filter: BoardAuthorFilter, authorId: string): BoardAuthorFilter {
  return filter.authorIds.includes(authorId)
    ? { authorIds: filter.authorIds.filter((id) => id !== authorId) }
    : { authorIds: [...filter.authorIds, authorId] };
}

export function AuthorFilterDialog(props: AuthorFilterDialogProps) {
  const { link, boardId, currentUserId, filter, onChange, onClose } = props;
  const { t } = useTranslation();
  const [authors, setAuthors] = useState<BoardAuthor[] | null>(null);
  useEscapeClose(onClose);

  useEffect(() => {
    let current = true;
    link.rpc("getBoardAuthors", { board_id: boardId }).then(
      (answer) => {
        if (current) setAuthors(readList(objectOrEmpty(answer).authors, normalizeBoardAuthor));
      },
      (error: unknown) => {
        console.error("getBoardAuthors failed", error);
        if (current) setAuthors([]);
      },
    );
    return () => {
      current = false;
    };
  }, [link, boardId]);

  const others = authors?.filter((author) => author.id !== currentUserId) ?? [];
  const row = (authorId: string, label: string, count: number | null) => (
    <label key={authorId} className="board-filter-row">
      <input
        type="checkbox"
        checked={filter.authorIds.includes(authorId)}
        onChange={() => onChange(toggleAuthor(filter, authorId))}
      />
      <span className="board-filter-name">{label}</span>
      {count !== null && <span className="board-filter-count">{count}</span>}
    </label>
  );

  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content board-filter-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t("board.filter")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">
          <div className="board-filter-label">{t("board.filterByAuthor")}</div>
          {row(currentUserId, t("board.myPosts"), null)}
          {authors === null ? (
            <div className="board-filter-status">{t("common.loading")}</div>
          ) : authors.length === 0 ? (
            <div className="board-filter-status">{t("board.noPosts")}</div>
          ) : (
            others.map((author) => row(author.id, author.nickname || t("common.unknown"), author.article_count))
          )}
          <div className="prompt-modal-actions">
            <button
              type="button"
              className="cancel"
              disabled={filter.authorIds.length === 0}
              onClick={() => onChange(EMPTY_BOARD_FILTER)}
            >
              {t("board.resetFilter")}
            </button>
            <button type="button" className="primary" onClick={onClose}>
              {t("common.confirm")}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
