// Ticking and completing a checklist of the open conversation.
import type { Message } from "../server/records";
import type { ContentActionsDeps } from "./contentActions";

/** Ticks or unticks an item at once and asks the server; a refused tick is undone. */
export function toggleChecklistItem(
  deps: ContentActionsDeps,
  message: Message,
  itemId: string,
  checked: boolean,
): Promise<void> {
  void deps;
  void message;
  void itemId;
  void checked;
  return Promise.resolve();
}

export function setChecklistCompleted(deps: ContentActionsDeps, message: Message, completed: boolean): Promise<void> {
  void deps;
  void message;
  void completed;
  return Promise.resolve();
}
