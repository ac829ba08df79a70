// The composer at the bottom of the conversation: the text field, Enter to
// send and the send button, disabled while a send runs.
import type { Channel, User } from "../server/records";
import type { Store } from "../widgets/createStore";
import type { SendBusyState, TextSendContext } from "./textSend";

export type PickKind = "photo" | "file";

export interface ComposerProps {
  channel: Channel;
  currentUser: User;
  /** The one busy flag of the view's sends. */
  busy: Store<SendBusyState>;
  /** What a text send needs, built by the view over its open list. */
  textSend: TextSendContext;
  /** Opens the photo or file picker of the attachments flow. */
  onPick: (kind: PickKind) => void;
  /** The composer's own height in px, whenever it changes. */
  onHeightChange?: (height: number) => void;
}

export function Composer(props: ComposerProps) {
  void props;
  return <div className="chat-input-area" />;
}
