// Files into the open conversation: the pickers, a drop onto the window,
// the preview dialog and the send of what it confirms.
import type { ReactNode } from "react";
import type { Channel, User } from "../server/records";
import type { Store } from "../widgets/createStore";
import type { PickKind } from "./Composer";
import type { SendBusyState, TextSendContext } from "./textSend";

export interface ChatAttachmentsOptions {
  channel: Channel;
  currentUser: User;
  busy: Store<SendBusyState>;
  /** A caption sent alone goes by the text road. */
  textSend: TextSendContext;
  scrollToEnd: () => void;
  /** False in a bot channel or while another window covers the view: no drop, no pick. */
  enabled: boolean;
}

export interface ChatAttachments {
  pick: (kind: PickKind) => void;
  /** The drop overlay and the preview dialog, laid over the view. */
  layer: ReactNode;
}

export function useChatAttachments(options: ChatAttachmentsOptions): ChatAttachments {
  void options;
  return { pick: () => {}, layer: null };
}
