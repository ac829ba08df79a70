// What a poll or checklist bubble asks of its conversation.
import type { ChatViewStore } from "../conversation";
import type { Message } from "../server/records";
import { setChecklistCompleted, toggleChecklistItem } from "./checklistActions";
import type { ContentActionsDeps } from "./contentActions";

export interface ContentRowCallbacks {
  editPoll: (message: Message) => void;
  editChecklist: (message: Message) => void;
  toggleChecklistItem: (message: Message, itemId: string, checked: boolean) => void;
  setChecklistCompleted: (message: Message, completed: boolean) => void;
}

export function createContentRowCallbacks(view: ChatViewStore, deps: ContentActionsDeps): ContentRowCallbacks {
  return {
    editPoll: (message) => view.update({ contentEditor: { kind: "poll", messageId: message.id } }),
    editChecklist: (message) => view.update({ contentEditor: { kind: "checklist", messageId: message.id } }),
    toggleChecklistItem: (message, itemId, checked) => void toggleChecklistItem(deps, message, itemId, checked),
    setChecklistCompleted: (message, completed) => void setChecklistCompleted(deps, message, completed),
  };
}
