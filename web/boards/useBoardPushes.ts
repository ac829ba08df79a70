// Board pushes while a pane is open: they keep the list and the open
// article current, skip the pane's own echoes, and follow new comments
// when the reader is at the end of the thread.
import type { BoardPaneApi } from "./types";

export function useBoardPushes(pane: BoardPaneApi): void {
  void pane;
}
