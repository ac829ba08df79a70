// Where a click on a link inside a message goes. Invite links stay in the
// program: their code is redeemed instead of opening the web site. Every
// other web address keeps its new-window navigation, which the shell's link
// script hands to the desktop's browser through the opener.
import type { MouseEvent } from "react";

import { handleInviteLink, parseInviteCode, useApp, type AppContext } from "../app";

/** True for an absolute http or https address, the only ones a message may link to or load. */
export function isWebAddress(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

export function onMessageLinkClick(app: AppContext, event: MouseEvent<HTMLAnchorElement>): void {
  const address = event.currentTarget.href;
  if (parseInviteCode(address) !== null) {
    event.preventDefault();
    handleInviteLink(app, address);
    return;
  }
  // A page navigation to another scheme could run in the page itself.
  if (!isWebAddress(address)) event.preventDefault();
}

export interface MessageLinkHandlers {
  onClick: (event: MouseEvent<HTMLAnchorElement>) => void;
  /** A middle click opens a link in a new window too: an invite link must stay in the program then as well. */
  onAuxClick: (event: MouseEvent<HTMLAnchorElement>) => void;
}

/** The click handlers of message links and preview cards, bound to the signed-in app. */
export function useMessageLinkClick(): MessageLinkHandlers {
  const app = useApp();
  return {
    onClick: (event) => onMessageLinkClick(app, event),
    onAuxClick: (event) => {
      if (event.button === 1) onMessageLinkClick(app, event);
    },
  };
}
