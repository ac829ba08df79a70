// One Escape handler for the open conversation: each press closes the
// first of the delete popup, the context menu, selection mode (with its
// selection) and the reply target that is open. Each of them has its place
// in the window's escape stack from the moment it opened, so a dialog
// opened later closes before the view's parts opened earlier, and a menu
// opened over a dialog closes before the dialog.
import { useLayoutEffect } from "react";

import { useStoreValue } from "../widgets/createStore";
import { escapeStack } from "../widgets/escapeStack";
import type { ChatViewState, ChatViewStore } from "./chatViewStore";
import { leaveSelectionMode } from "./selection";

export type EscapeTarget = "deletePopup" | "contextMenu" | "selectionMode" | "replyTarget";

/** What Escape closes now, or null when the view has nothing open. */
export function escapeTarget(state: ChatViewState): EscapeTarget | null {
  if (state.deleteRequest !== null) return "deletePopup";
  if (state.contextMenu !== null) return "contextMenu";
  if (state.selectionMode) return "selectionMode";
  if (state.replyTarget !== null) return "replyTarget";
  return null;
}

/** Closes what Escape closes now. */
export function closeEscapeTarget(view: ChatViewStore): void {
  switch (escapeTarget(view.get())) {
    case "deletePopup":
      view.update({ deleteRequest: null });
      return;
    case "contextMenu":
      view.update({ contextMenu: null });
      return;
    case "selectionMode":
      leaveSelectionMode(view);
      return;
    case "replyTarget":
      view.update({ replyTarget: null });
      return;
    case null:
      return;
  }
}

/** An entry in the escape stack while `open`, placed when it opened; it closes what the view closes first. */
function useViewEscapeEntry(view: ChatViewStore, open: boolean): void {
  useLayoutEffect(() => {
    if (!open) return;
    return escapeStack.push(() => closeEscapeTarget(view));
  }, [open, view]);
}

export function useEscapeOrder(view: ChatViewStore): void {
  useViewEscapeEntry(
    view,
    useStoreValue(view, (state) => state.deleteRequest !== null),
  );
  useViewEscapeEntry(
    view,
    useStoreValue(view, (state) => state.contextMenu !== null),
  );
  useViewEscapeEntry(
    view,
    useStoreValue(view, (state) => state.selectionMode),
  );
  useViewEscapeEntry(
    view,
    useStoreValue(view, (state) => state.replyTarget !== null),
  );
}
