// The calls the conversation makes for checklists: ticking (shown at once,
// undone when refused), completing and reopening, creating, and saving an
// edit. Answers are not read: the bubble follows the pushed message updates.
import { i18n } from "../appearance/i18n";

import type { ChecklistCheck } from "../server/messageMetadata";
import { normalizeMessage, type Message } from "../server/records";
import { message as messageDialog } from "../shell/dialog";
import { checklistOf, isChecklistCreator } from "./checklistRules";
import { editListedMessage, type ContentActionsDeps } from "./contentActions";

/** What the checklist editor submits. */
export interface ChecklistSubmission {
  title: string;
  /** In the chosen order; `id` "" for a new item. */
  items: { id: string; text: string }[];
  anyoneCanEdit: boolean;
  completed: boolean;
}

/** Shows a failure the user must know of; resolves once it is shown (or could not be). */
export type ChecklistAlert = (text: string) => Promise<void>;

export const nativeAlert: ChecklistAlert = (text) =>
  messageDialog(text, { kind: "warning" }).catch((error: unknown) => {
    console.warn("[Checklist] alert could not be shown:", text, error);
  });

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Sets or clears one item's entry in the listed message's checks, leaving every other entry as it is now. */
function setCheckEntry(deps: ContentActionsDeps, messageId: string, itemId: string, entry: ChecklistCheck | undefined) {
  editListedMessage(deps.list, messageId, (listed) => {
    // Built from entries: an item id such as "__proto__" stays a plain member.
    const others = Object.entries(checklistOf(listed).checks).filter(([id]) => id !== itemId);
    const checks = Object.fromEntries(entry === undefined ? others : [...others, [itemId, entry]]);
    return { ...listed, metadata: { ...listed.metadata, checks } };
  });
}

/** Ticks or unticks an item at once and asks the server; a refused tick puts back only that item's entry. */
export async function toggleChecklistItem(
  deps: ContentActionsDeps,
  message: Message,
  itemId: string,
  checked: boolean,
  now: () => Date = () => new Date(),
): Promise<void> {
  const previous: ChecklistCheck | undefined = checklistOf(message).checks[itemId];
  const entry = checked ? { user_id: deps.currentUser.id, at: now().toISOString() } : undefined;
  setCheckEntry(deps, message.id, itemId, entry);
  try {
    await deps.rpc("checkChecklistItem", { message_id: message.id, item_id: itemId, checked });
  } catch (error) {
    console.error("[Checklist] 체크 실패:", error);
    setCheckEntry(deps, message.id, itemId, previous);
  }
}

export async function setChecklistCompleted(
  deps: ContentActionsDeps,
  message: Message,
  completed: boolean,
): Promise<void> {
  try {
    await deps.rpc("setChecklistCompleted", { message_id: message.id, completed });
  } catch (error) {
    console.error("[Checklist] 완료 처리 실패:", error);
  }
}

/** Sends a new checklist to the open channel and lists it; a failure is told in an alert. */
export async function createChecklist(
  deps: ContentActionsDeps,
  submission: ChecklistSubmission,
  alert: ChecklistAlert = nativeAlert,
): Promise<void> {
  let answer: unknown;
  try {
    answer = await deps.rpc("sendMessage", {
      channel_id: deps.channel.id,
      type: "checklist",
      content: submission.title,
      metadata: {
        title: submission.title,
        items: submission.items.map((item) => item.text),
        ...(submission.anyoneCanEdit ? { anyone_can_edit: true as const } : {}),
      },
    });
  } catch (error) {
    console.error("체크리스트 전송 실패:", error);
    // The editor is gone by now: without a word the checklist would just be lost.
    await alert(i18n.t("common.saveFailed"));
    return;
  }
  const stored = normalizeMessage(answer);
  if (stored !== null && stored.id !== "") deps.announceSent(stored);
}

/**
 * Saves an edit: the creator's completed checklist is reopened for the
 * update and completed again when the toggle stays on; the calls run one
 * after another and a failure stops them. A checklist reopened for an edit
 * that then failed is completed again, so a failed edit does not leave it
 * open, and the user is told.
 */
export async function saveChecklistEdit(
  deps: ContentActionsDeps,
  message: Message,
  submission: ChecklistSubmission,
  alert: ChecklistAlert = nativeAlert,
): Promise<void> {
  const checklist = checklistOf(message);
  const creator = isChecklistCreator(checklist, deps.currentUser.id);
  let reopened = false;
  try {
    if (creator && checklist.completed) {
      await deps.rpc("setChecklistCompleted", { message_id: message.id, completed: false });
      reopened = true;
    }
    await deps.rpc("updateChecklist", {
      message_id: message.id,
      title: submission.title,
      items: submission.items,
      ...(creator ? { anyone_can_edit: submission.anyoneCanEdit } : {}),
    });
    if (creator && submission.completed) {
      await deps.rpc("setChecklistCompleted", { message_id: message.id, completed: true });
    }
  } catch (error) {
    console.error("[Checklist] 수정 실패:", error);
    if (!reopened) return;
    try {
      await deps.rpc("setChecklistCompleted", { message_id: message.id, completed: true });
    } catch (restoreError) {
      console.error("[Checklist] 완료 처리 실패:", restoreError);
    }
    await alert(i18n.t("chatArea.editFailed", { error: errorText(error) }));
  }
}
