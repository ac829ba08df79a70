// "Forward" in the full-text window reaches the main window as a cross-window
// event: the view opens its forward dialog for that message and the main
// window comes to the front. Heard only inside the shell.
import { useEffect } from "react";

import { isInsideShell } from "../shell/core";
import { listen } from "../shell/event";
import { getCurrentWindow } from "../shell/window";
import type { ChatViewStore } from "./chatViewStore";
import { canForward, storageBase } from "./forwardFiles";
import { forwardedMessageOf, FULLTEXT_FORWARD_EVENT } from "./fullTextWindow";

export function useFullTextForwardRequests(view: ChatViewStore): void {
  useEffect(() => {
    if (!isInsideShell()) return;
    let stop: (() => void) | null = null;
    let live = true;
    listen(FULLTEXT_FORWARD_EVENT, ({ payload }) => {
      const message = forwardedMessageOf(payload);
      if (message === null || !canForward(message, storageBase())) return;
      view.update({ forwardMessage: message });
      getCurrentWindow()
        .setFocus()
        .catch(() => {});
    }).then(
      (unlisten) => {
        if (live) stop = unlisten;
        else unlisten();
      },
      (error: unknown) => console.error("[FullText] forward event not heard:", error),
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [view]);
}
