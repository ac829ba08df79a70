// Adding, renaming, deleting and reordering the categories of one board.
// A reorder shows at once and is undone from the server's list when it fails.
import { clsx } from "clsx";
import { useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { normalizeBoardCategory } from "../server/featureRecords";
import { readList } from "../server/jsonRead";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { PromptModal } from "../widgets/PromptModal";
import { useBoardLink } from "./boardLink";
import { movedList } from "./categoryDrag";
import { conflictReason } from "./categoryRefusal";
import { ManagerFrame } from "./ManagerFrame";
import type { BoardCategory } from "./types";
import { useCategoryDrag } from "./useCategoryDrag";
import { useServerList } from "./useServerList";

export interface CategoryManagerModalProps {
  boardId: string;
  boardName: string;
  onClose: () => void;
}

type NamePrompt = { mode: "add" } | { mode: "rename"; category: BoardCategory };

export function CategoryManagerModal({ boardId, boardName, onClose }: CategoryManagerModalProps) {
  const { t } = useTranslation();
  const { rpc } = useBoardLink();
  const [prompt, setPrompt] = useState<NamePrompt | null>(null);
  const [deleting, setDeleting] = useState<BoardCategory | null>(null);
  const fetchCategories = useCallback(
    async () => readList((await rpc("getBoardCategories", { board_id: boardId })).categories, normalizeBoardCategory),
    [rpc, boardId],
  );
  const { items: categories, reload: load, replace } = useServerList(fetchCategories, "getBoardCategories failed");
  // The list a reorder starts from, even when several keys come before the next render.
  const shownList = useRef(categories);
  useLayoutEffect(() => {
    shownList.current = categories;
  }, [categories]);
  const busy = useRef(false);
  const listRef = useRef<HTMLDivElement>(null);
  // The handle to focus again once its row has moved (moving the element drops its focus).
  const focusHandle = useRef<string | null>(null);

  const reorder = async (from: number, to: number) => {
    const next = movedList(shownList.current, from, to);
    if (next === null) return;
    shownList.current = next;
    replace(next);
    try {
      await rpc("reorderBoardCategories", {
        board_id: boardId,
        orders: next.map((category, index) => ({ category_id: category.id, sort_order: index })),
      });
    } catch (error) {
      console.error("reorderBoardCategories failed", error);
      window.alert(t("board.reorderFailed"));
      void load();
    }
  };

  const { drag, pressRow, clickEndsDrag, shiftOf } = useCategoryDrag(listRef, (from, to) => void reorder(from, to));

  useLayoutEffect(() => {
    const id = focusHandle.current;
    if (id === null) return;
    focusHandle.current = null;
    listRef.current?.querySelector<HTMLElement>(`[data-category-id="${CSS.escape(id)}"] .board-category-drag`)?.focus();
  }, [categories]);

  const onHandleKey = (index: number, category: BoardCategory) => (event: KeyboardEvent<HTMLButtonElement>) => {
    const step = event.key === "ArrowUp" ? -1 : event.key === "ArrowDown" ? 1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const target = index + step;
    if (target < 0 || target >= shownList.current.length) return;
    focusHandle.current = category.id;
    void reorder(index, target);
  };

  const submitName = async (target: NamePrompt, name: string) => {
    if (busy.current) return;
    busy.current = true;
    try {
      if (target.mode === "add") await rpc("createBoardCategory", { board_id: boardId, name });
      else await rpc("updateBoardCategory", { category_id: target.category.id, name });
      setPrompt(null);
      await load();
    } catch (error) {
      console.error("category submit failed", error);
      window.alert(t("board.categorySubmitFailed"));
    } finally {
      busy.current = false;
    }
  };

  const remove = async (category: BoardCategory) => {
    try {
      await rpc("deleteBoardCategory", { category_id: category.id });
      await load();
    } catch (error) {
      console.error("deleteBoardCategory failed", error);
      window.alert(conflictReason(error) ?? t("common.deleteFailed"));
    }
  };

  const dragLabel = t("board.dragToReorder");
  const rows = categories.map((category, index) => {
    const shift = shiftOf(index);
    return (
      <div
        key={category.id}
        className={clsx("board-category-row", drag?.source === index && "dragging")}
        data-category-id={category.id}
        style={shift !== 0 || drag?.source === index ? { transform: `translateY(${shift}px)` } : undefined}
        onPointerDown={pressRow(index)}
      >
        <button
          type="button"
          className="board-category-drag"
          title={dragLabel}
          aria-label={`${category.name} — ${dragLabel}`}
          onKeyDown={onHandleKey(index, category)}
        >
          ⠿
        </button>
        <button
          type="button"
          className="board-category-name"
          title={t("board.rename")}
          onClick={() => {
            if (!clickEndsDrag()) setPrompt({ mode: "rename", category });
          }}
        >
          {category.name}
        </button>
        <button type="button" className="board-category-delete" onClick={() => setDeleting(category)}>
          {t("common.delete")}
        </button>
      </div>
    );
  });

  return (
    <ManagerFrame
      title={t("board.categoryManageTitle", { name: boardName })}
      countText={t("board.categoryCount", { count: categories.length })}
      onAdd={() => setPrompt({ mode: "add" })}
      onClose={onClose}
      rows={rows}
      emptyText={t("board.noCategories")}
      listRef={listRef}
      listClassName={drag !== null ? "reordering" : undefined}
    >
      {prompt !== null && (
        <PromptModal
          title={prompt.mode === "add" ? t("board.newCategory") : t("board.renameCategory")}
          placeholder={t("board.categoryNamePlaceholder")}
          defaultValue={prompt.mode === "rename" ? prompt.category.name : ""}
          onSubmit={(name) => void submitName(prompt, name)}
          onClose={() => setPrompt(null)}
        />
      )}
      {deleting !== null && (
        <ConfirmModal
          title={t("board.deleteCategory")}
          message={t("board.deleteCategoryConfirm", { name: deleting.name })}
          confirmLabel={t("common.delete")}
          danger
          onConfirm={() => void remove(deleting)}
          onClose={() => setDeleting(null)}
        />
      )}
    </ManagerFrame>
  );
}
