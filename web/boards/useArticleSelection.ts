// Selection mode of the list: a long press on a row the user may manage
// starts it; clicks then toggle rows; the header moves or deletes the
// selected articles one by one.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { isManageable } from "./articleRowDisplay";
import { deleteArticles, moveArticles } from "./bulkActions";
import type { Article, BoardPaneApi } from "./types";

export const LONG_PRESS_MS = 450;

export interface ArticleSelection {
  active: boolean;
  /** In order of selection. */
  selectedIds: string[];
  busy: boolean;
  moveMenuOpen: boolean;
  setMoveMenuOpen: (open: boolean) => void;
  deleteConfirmOpen: boolean;
  setDeleteConfirmOpen: (open: boolean) => void;
  isManageable: (article: Article) => boolean;
  onRowMouseDown: (article: Article, button: number) => void;
  /** Mouse-up and leaving the row. */
  cancelPress: () => void;
  onRowClick: (article: Article) => void;
  end: () => void;
  /** "" moves the articles out of every category. */
  moveTo: (categoryId: string) => Promise<void>;
  deleteSelected: () => Promise<void>;
}

export function useArticleSelection(pane: BoardPaneApi): ArticleSelection {
  const { t } = useTranslation();
  const [active, setActive] = useState(false);
  const [selectedIds, setSelectedIds] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [moveMenuOpen, setMoveMenuOpen] = useState(false);
  const [deleteConfirmOpen, setDeleteConfirmOpen] = useState(false);
  const pressTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const longPressFired = useRef(false);

  const cancelPress = useCallback(() => {
    if (pressTimer.current !== null) clearTimeout(pressTimer.current);
    pressTimer.current = null;
  }, []);
  useEffect(() => cancelPress, [cancelPress]);

  const manageable = useCallback(
    (article: Article) => isManageable(article, pane.currentUser.id, pane.canManage),
    [pane.currentUser.id, pane.canManage],
  );

  const end = useCallback(() => {
    setActive(false);
    setSelectedIds([]);
    setMoveMenuOpen(false);
  }, []);

  const onRowMouseDown = (article: Article, button: number) => {
    // A press that ended outside the row never clicked; its flag must not eat the next click.
    longPressFired.current = false;
    cancelPress();
    if (button !== 0 || active || !manageable(article)) return;
    pressTimer.current = setTimeout(() => {
      pressTimer.current = null;
      longPressFired.current = true;
      setActive(true);
      setSelectedIds([article.id]);
      setMoveMenuOpen(false);
    }, LONG_PRESS_MS);
  };

  const onRowClick = (article: Article) => {
    if (longPressFired.current) {
      longPressFired.current = false;
      return;
    }
    if (!active) {
      void pane.openArticle(article.id);
      return;
    }
    if (!manageable(article)) return;
    setSelectedIds((ids) => (ids.includes(article.id) ? ids.filter((id) => id !== article.id) : [...ids, article.id]));
  };

  const moveTo = async (categoryId: string) => {
    setMoveMenuOpen(false);
    if (busy || selectedIds.length === 0) return;
    setBusy(true);
    const outcome = await moveArticles(pane.link.rpc, selectedIds, categoryId);
    setBusy(false);
    if (outcome.left.length > 0) {
      console.error("move category failed", outcome.error);
      window.alert(t("board.moveCategoryFailed"));
      return;
    }
    end();
    void pane.loadArticles(true);
  };

  const deleteSelected = async () => {
    if (busy || selectedIds.length === 0) return;
    setBusy(true);
    const outcome = await deleteArticles(pane.link.rpc, pane.echo, selectedIds);
    setBusy(false);
    // What the server deleted leaves the list even when a later delete failed:
    // its own push was taken as this pane's echo and will not reload the list.
    if (outcome.done.length > 0) {
      const gone = new Set(outcome.done);
      pane.setArticles((articles) => articles.filter((article) => !gone.has(article.id)));
      pane.setTotal((total) => Math.max(0, total - gone.size));
      if (pane.openedArticle !== null && gone.has(pane.openedArticle.id)) {
        pane.setOpenedArticle(null);
        if (pane.viewMode === "detail") pane.setViewMode("list");
      }
    }
    if (outcome.left.length > 0) {
      setSelectedIds(outcome.left);
      console.error("delete selected failed", outcome.error);
      window.alert(t("common.deleteFailed"));
      return;
    }
    end();
  };

  return {
    active,
    selectedIds,
    busy,
    moveMenuOpen,
    setMoveMenuOpen,
    deleteConfirmOpen,
    setDeleteConfirmOpen,
    isManageable: manageable,
    onRowMouseDown,
    cancelPress,
    onRowClick,
    end,
    moveTo,
    deleteSelected,
  };
}
