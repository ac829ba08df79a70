// The checklist a checklist message carries in its metadata, and the rules of
// changing it: who may tick, complete and edit, and the limits of an edit.
// A change the server refuses comes back as a `ChecklistRefusal`.
import { randomUUID } from "node:crypto";
import type { IsoTime, Uuid } from "../records.ts";

export const CHECKLIST_TITLE_MAX_LENGTH = 100;
export const CHECKLIST_ITEM_MAX_LENGTH = 100;
export const CHECKLIST_MAX_ITEMS = 50;

export interface ChecklistItemRow {
  id: string;
  text: string;
}

export interface ChecklistRow {
  title: string;
  items: ChecklistItemRow[];
  checks: Record<string, { user_id: Uuid; at: IsoTime }>;
  completed: boolean;
  created_by: Uuid;
  anyone_can_edit: boolean;
}

export interface ChecklistRefusal {
  refused: { code: number; message: string; reason: string };
}

export type ChecklistChange = ChecklistRow | ChecklistRefusal;

export function isRefusal(change: ChecklistChange): change is ChecklistRefusal {
  return "refused" in change;
}

function refusal(code: number, message: string, reason: string): ChecklistRefusal {
  return { refused: { code, message, reason } };
}

const forbidden = (message: string) => refusal(403, message, "forbidden");
const invalid = (message: string) => refusal(400, message, "invalid_params");
const completedRefusal = () => refusal(409, "the checklist is completed", "checklist_completed");

const textOf = (value: unknown): string => (typeof value === "string" ? value : "");

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** The checklist of a stored message's metadata (the sender as creator when none is named). */
export function readChecklist(metadata: Record<string, unknown> | null, senderId: Uuid): ChecklistRow {
  const source = record(metadata);
  const items = Array.isArray(source.items) ? source.items : [];
  return {
    title: typeof source.title === "string" ? source.title : "",
    items: items.map((item) => {
      const entry = record(item);
      return { id: textOf(entry.id), text: textOf(entry.text) };
    }),
    checks: Object.fromEntries(
      Object.entries(record(source.checks)).map(([id, check]) => {
        const entry = record(check);
        return [id, { user_id: textOf(entry.user_id), at: textOf(entry.at) }];
      }),
    ),
    completed: source.completed === true,
    created_by: typeof source.created_by === "string" && source.created_by !== "" ? source.created_by : senderId,
    anyone_can_edit: source.anyone_can_edit === true,
  };
}

/** Ticks (keeping an earlier tick's author and time) or unticks an item. */
export function tickItem(
  checklist: ChecklistRow,
  itemId: string,
  checked: boolean,
  userId: Uuid,
  at: IsoTime,
): ChecklistChange {
  if (checklist.completed) return completedRefusal();
  if (!checklist.items.some((item) => item.id === itemId)) return refusal(404, "checklist item not found", "not_found");
  const others = Object.entries(checklist.checks).filter(([id]) => id !== itemId);
  const kept = Object.hasOwn(checklist.checks, itemId) ? checklist.checks[itemId] : { user_id: userId, at };
  return { ...checklist, checks: Object.fromEntries(checked ? [...others, [itemId, kept]] : others) };
}

export function setCompleted(checklist: ChecklistRow, completed: boolean, userId: Uuid): ChecklistChange {
  if (checklist.created_by !== userId) return forbidden("only the checklist's creator may complete or reopen it");
  return { ...checklist, completed };
}

export interface ChecklistEdit {
  title: string;
  items: { id: string; text: string }[];
  anyoneCanEdit?: boolean;
}

/**
 * An edit of title and items: by the creator, or by anyone while it is open
 * and anyone may edit; only the creator changes who may. Items keep their
 * ids; an empty or unknown id gets a new one; ticks of removed items go.
 */
export function editChecklist(checklist: ChecklistRow, edit: ChecklistEdit, userId: Uuid): ChecklistChange {
  const creator = checklist.created_by === userId;
  if (!creator && !(checklist.anyone_can_edit && !checklist.completed))
    return checklist.completed ? completedRefusal() : forbidden("only the checklist's creator may edit it");
  if (!creator && edit.anyoneCanEdit !== undefined) return forbidden("only the checklist's creator sets who may edit");
  const title = edit.title.trim();
  if (title === "" || title.length > CHECKLIST_TITLE_MAX_LENGTH)
    return invalid(`title must have 1 to ${CHECKLIST_TITLE_MAX_LENGTH} characters`);
  if (edit.items.length === 0 || edit.items.length > CHECKLIST_MAX_ITEMS)
    return invalid(`items must hold 1 to ${CHECKLIST_MAX_ITEMS} entries`);
  const known = new Set(checklist.items.map((item) => item.id));
  const used = new Set<string>();
  const badIndex = edit.items.findIndex((item) => {
    const text = item.text.trim();
    return text === "" || text.length > CHECKLIST_ITEM_MAX_LENGTH;
  });
  if (badIndex >= 0) return invalid(`items[${badIndex}] must have 1 to ${CHECKLIST_ITEM_MAX_LENGTH} characters`);
  const items = edit.items.map((item) => {
    const text = item.text.trim();
    // An id given twice keeps its place once; the second row is a new item.
    const id = known.has(item.id) && !used.has(item.id) ? item.id : randomUUID();
    used.add(id);
    return { id, text };
  });
  const checks = Object.fromEntries(Object.entries(checklist.checks).filter(([id]) => used.has(id)));
  return {
    ...checklist,
    title,
    items,
    checks,
    anyone_can_edit: edit.anyoneCanEdit ?? checklist.anyone_can_edit,
  };
}
