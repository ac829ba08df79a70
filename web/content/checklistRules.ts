// What a checklist message says about itself: its members read once, the
// progress, and who may tick, edit and complete it.
import { normalizeChecklistMetadata, type ChecklistMetadata } from "../server/messageMetadata";
import type { Message } from "../server/records";

export const CHECKLIST_TITLE_MAX_LENGTH = 100;
export const CHECKLIST_ITEM_MAX_LENGTH = 100;
export const CHECKLIST_MAX_ITEMS = 50;

/** The first `max` UTF-16 units of `text` (as an input's maxLength counts), never half a surrogate pair. */
export function cutToLength(text: string, max: number): string {
  if (text.length <= max) return text;
  const last = text.charCodeAt(max - 1);
  const end = last >= 0xd800 && last <= 0xdbff ? max - 1 : max;
  return text.slice(0, end);
}

/** The message's checklist, `created_by` falling back to the sender. */
export function checklistOf(message: Message): ChecklistMetadata {
  const checklist = normalizeChecklistMetadata(message.metadata);
  return checklist.created_by === "" ? { ...checklist, created_by: message.sender_id } : checklist;
}

export interface ChecklistProgress {
  done: number;
  total: number;
  /** At least one item, and every item ticked. */
  allDone: boolean;
}

export function checklistProgress(checklist: ChecklistMetadata): ChecklistProgress {
  const total = checklist.items.length;
  const done = checklist.items.filter((item) => Object.hasOwn(checklist.checks, item.id)).length;
  return { done, total, allDone: total > 0 && done === total };
}

export function isChecklistCreator(checklist: ChecklistMetadata, userId: string): boolean {
  return checklist.created_by === userId;
}

/** The creator may always edit; others only while it is open and anyone may. */
export function mayEditChecklist(checklist: ChecklistMetadata, userId: string): boolean {
  return isChecklistCreator(checklist, userId) || (checklist.anyone_can_edit && !checklist.completed);
}
