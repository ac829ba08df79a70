// The poll editor as the conversation opens it: creating a poll in the open
// channel, or editing the poll of `message`, with the calls its result makes.
import type { Message } from "../server/records";
import type { ContentActionsDeps } from "./contentActions";

export interface EditorHostProps {
  deps: ContentActionsDeps;
  /** The message edited, or null to create one. */
  message: Message | null;
  onClose: () => void;
}

export function PollEditorHost(props: EditorHostProps) {
  void props;
  return null;
}
