// The list column: header, search, filter strip and the article rows,
// paged by scrolling and reloaded by pulling at the top.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { ConfirmModal } from "../widgets/ConfirmModal";
import { useEscapeClose } from "../widgets/escapeStack";
import { PullToRefreshIndicator } from "../widgets/PullToRefreshIndicator";
import { usePullToRefresh } from "../widgets/usePullToRefresh";
import { ArticleRow } from "./ArticleRow";
import { AuthorFilterDialog } from "./AuthorFilterDialog";
import { BoardFilterStrip } from "./BoardFilterStrip";
import { BoardListHeader } from "./BoardListHeader";
import type { Article, BoardPaneApi } from "./types";
import { useArticleSelection } from "./useArticleSelection";
import type { BoardListControls } from "./useBoardArticlePane";

const SCROLL_AHEAD_MARGIN = "200px";

export interface BoardListColumnProps {
  pane: BoardPaneApi;
  list: BoardListControls;
  width: number;
}

function isRowActive(pane: BoardPaneApi, article: Article): boolean {
  if (pane.viewMode === "detail") return pane.openedArticle?.id === article.id;
  if (pane.viewMode === "create") return pane.composerTarget?.id === article.id;
  return false;
}

export function BoardListColumn({ pane, list, width }: BoardListColumnProps) {
  const { t } = useTranslation();
  const selection = useArticleSelection(pane);
  const [filterOpen, setFilterOpen] = useState(false);
  const sentinel = useRef<HTMLDivElement | null>(null);
  const { listElement, setListElement, loading, hasMore, setAuthorFilter } = list;

  useEscapeClose(selection.end, selection.active);
  const pull = usePullToRefresh(listElement, () => pane.loadArticles(true), pane.viewMode !== "create");

  const showSentinel = hasMore && pane.articles.length > 0;
  const loadedLength = pane.articles.length;
  // Observed again after each page, so a sentinel still in view asks for the next one.
  useEffect(() => {
    const target = sentinel.current;
    if (listElement === null || target === null || !showSentinel || loading) return;
    // A next page that failed is not asked for again at once: the observer
    // would retry it in a loop. A later load that succeeds (a refresh) ends that.
    if (list.nextPageFailed) return;
    if (typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        observer.disconnect();
        void pane.loadArticles(false);
      },
      { root: listElement, rootMargin: SCROLL_AHEAD_MARGIN },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [listElement, showSentinel, loading, list.nextPageFailed, pane, loadedLength]);

  const categoryNames = new Map(pane.categories.map((category) => [category.id, category.name]));
  const categoryNameOf = (article: Article): string | null => {
    const name = article.category?.name || categoryNames.get(article.category_id) || "";
    return name === "" ? null : name;
  };
  const selected = new Set(selection.selectedIds);

  return (
    <div className="board-list-col" style={{ width }}>
      <BoardListHeader
        total={pane.total}
        categories={pane.categories}
        selection={selection}
        onWrite={() => pane.openComposer(null)}
      />
      <input
        className="board-search"
        type="search"
        value={list.searchText}
        placeholder={t("common.search") + "..."}
        aria-label={t("common.search")}
        onChange={(event) => list.setSearchText(event.target.value)}
      />
      {(pane.categories.length > 0 || !pane.isSelfChannel) && (
        <BoardFilterStrip
          categories={pane.categories}
          scope={pane.scope}
          authorFilter={pane.authorFilter}
          showAuthorFilter={!pane.isSelfChannel}
          chooseCategory={list.chooseCategory}
          dropCategory={list.dropCategory}
          chooseScope={list.chooseScope}
          onOpenAuthorFilter={() => setFilterOpen(true)}
        />
      )}
      <div className="board-list" ref={setListElement}>
        <PullToRefreshIndicator pull={pull.pull} refreshing={pull.refreshing} />
        {pane.articles.length === 0 && !loading && <div className="board-empty">{t("board.noPosts")}</div>}
        {pane.articles.map((article) => {
          const manageable = selection.isManageable(article);
          return (
            <ArticleRow
              key={article.id}
              article={article}
              categoryName={categoryNameOf(article)}
              selectionMode={selection.active}
              manageable={manageable}
              checked={selected.has(article.id)}
              active={isRowActive(pane, article)}
              onMouseDown={(button) => selection.onRowMouseDown(article, button)}
              onPressEnd={selection.cancelPress}
              onClick={() => selection.onRowClick(article)}
            />
          );
        })}
        {showSentinel && <div className="board-list-sentinel" ref={sentinel} aria-hidden="true" />}
        {loading && <div className="board-loading">{t("common.loading")}</div>}
      </div>
      {filterOpen && (
        <AuthorFilterDialog
          link={pane.link}
          boardId={pane.boardId}
          currentUserId={pane.currentUser.id}
          filter={pane.authorFilter}
          onChange={setAuthorFilter}
          onClose={() => setFilterOpen(false)}
        />
      )}
      {selection.deleteConfirmOpen && (
        <ConfirmModal
          danger
          message={
            <span className="board-confirm-text">
              {t("board.deleteSelectedConfirm", { count: selection.selectedIds.length })}
            </span>
          }
          confirmLabel={t("common.delete")}
          onConfirm={() => void selection.deleteSelected()}
          onClose={() => selection.setDeleteConfirmOpen(false)}
        />
      )}
    </div>
  );
}
