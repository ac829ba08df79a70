// The bar that stands in for the composer in selection mode: leave the
// mode, the number selected, and delete the selection (the delete popup
// asks how, and does it).
import { useMemo } from "react";
import { useTranslation } from "react-i18next";

import { useStore } from "../widgets/createStore";
import type { ChatViewStore } from "./chatViewStore";
import type { RowItem } from "./messageRows";
import { leaveSelectionMode, selectableIds, selectionDeleteRequest } from "./selection";
import "./SelectionBar.css";

export interface SelectionBarProps {
  view: ChatViewStore;
  /** The display list, to tell own messages from other people's. */
  items: readonly RowItem[];
  userId: string;
}

export function SelectionBar({ view, items, userId }: SelectionBarProps) {
  const { t } = useTranslation();
  const { selectedIds } = useStore(view);
  // A selected message deleted meanwhile (by another device) no longer counts.
  const listed = useMemo(() => new Set(selectableIds(items)), [items]);
  const count = useMemo(() => [...selectedIds].filter((id) => listed.has(id)).length, [selectedIds, listed]);
  const confirmDeleteSelection = () => {
    const request = selectionDeleteRequest(view.get().selectedIds, items, userId);
    if (request !== null) view.update({ deleteRequest: request, contextMenu: null });
  };
  return (
    <div className="select-mode-bar">
      <button type="button" className="select-mode-cancel" onClick={() => leaveSelectionMode(view)}>
        {t("common.cancel")}
      </button>
      <span className="select-mode-count">{t("chatArea.selectedCount", { count })}</span>
      <button type="button" className="select-mode-delete" disabled={count === 0} onClick={confirmDeleteSelection}>
        {t("common.delete")}
      </button>
    </div>
  );
}
