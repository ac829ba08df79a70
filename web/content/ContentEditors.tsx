// The poll and checklist editors of one conversation. The composer's attach
// menu asks for a new one and a bubble's edit button for its message, both
// through the view record; the editor of a message that is no longer listed
// does not open.
import type { ChatViewStore } from "../conversation";
import type { Message } from "../server/records";
import { useStoreValue } from "../widgets/createStore";
import { ChecklistEditorHost } from "./ChecklistEditorHost";
import type { ContentActionsDeps } from "./contentActions";
import { PollEditorHost } from "./PollEditorHost";

export interface ContentEditorsProps {
  view: ChatViewStore;
  deps: ContentActionsDeps;
  /** The loaded message of that id, if it is still listed. */
  listed: (id: string) => Message | undefined;
}

export function ContentEditors({ view, deps, listed }: ContentEditorsProps) {
  const request = useStoreValue(view, (state) => state.contentEditor);
  if (request === null) return null;
  const message = request.messageId === null ? null : (listed(request.messageId) ?? null);
  if (request.messageId !== null && message === null) return null;
  const close = () => view.update({ contentEditor: null });
  return request.kind === "poll" ? (
    <PollEditorHost key={request.messageId ?? "new"} deps={deps} message={message} onClose={close} />
  ) : (
    <ChecklistEditorHost key={request.messageId ?? "new"} deps={deps} message={message} onClose={close} />
  );
}
