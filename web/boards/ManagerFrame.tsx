// The frame the board manager and the category manager share: the title,
// the toolbar with the count and the add button, and the scrolling list.
// It closes on its "✕", on Escape and on a press on its backdrop.
import { clsx } from "clsx";
import type { ReactNode, RefObject } from "react";
import { useTranslation } from "react-i18next";

import "../styles/dialogs.css";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";

export interface ManagerFrameProps {
  title: string;
  countText: string;
  onAdd: () => void;
  onClose: () => void;
  /** The list's rows, or null for the empty text. */
  rows: ReactNode[] | null;
  emptyText: string;
  listRef?: RefObject<HTMLDivElement | null>;
  listClassName?: string;
  /** The dialogs it opens (prompt, confirmation), above it. */
  children?: ReactNode;
}

export function ManagerFrame(props: ManagerFrameProps) {
  const { title, countText, onAdd, onClose, rows, emptyText, listRef, listClassName, children } = props;
  const { t } = useTranslation();
  useEscapeClose(onClose);
  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content board-category-modal" role="dialog" aria-modal="true" aria-label={title}>
        <div className="modal-header">
          <h3>{title}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">
          <div className="board-category-toolbar">
            <span className="board-category-count">{countText}</span>
            <button type="button" className="board-category-add" onClick={onAdd}>
              + {t("common.add")}
            </button>
          </div>
          <div className={clsx("board-category-list", listClassName)} ref={listRef}>
            {rows === null || rows.length === 0 ? <div className="board-category-empty">{emptyText}</div> : rows}
          </div>
        </div>
      </div>
      {children}
    </div>
  );
}
