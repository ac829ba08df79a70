// The checklist editor as the conversation opens it: creating a checklist in
// the open channel, or editing the checklist of `message`, with its calls.
import type { EditorHostProps } from "./PollEditorHost";

export function ChecklistEditorHost(props: EditorHostProps) {
  void props;
  return null;
}
