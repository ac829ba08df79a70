// The checklist editor as the conversation opens it: creating a checklist in
// the open channel, or editing the checklist of `message`, with its calls.
import { createChecklist, saveChecklistEdit, type ChecklistSubmission } from "./checklistActions";
import { ChecklistEditor } from "./ChecklistEditor";
import { checklistOf, isChecklistCreator } from "./checklistRules";
import type { EditorHostProps } from "./PollEditorHost";

export function ChecklistEditorHost({ deps, message, onClose }: EditorHostProps) {
  const submitted =
    (save: (submission: ChecklistSubmission) => Promise<void>) =>
    (title: string, items: ChecklistSubmission["items"], anyoneCanEdit: boolean, completed: boolean) => {
      onClose();
      void save({ title, items, anyoneCanEdit, completed });
    };

  if (message === null) {
    return <ChecklistEditor onSubmit={submitted((result) => createChecklist(deps, result))} onClose={onClose} />;
  }
  const checklist = checklistOf(message);
  const creator = isChecklistCreator(checklist, deps.currentUser.id);
  return (
    <ChecklistEditor
      initialTitle={checklist.title}
      initialItems={checklist.items}
      initialAnyoneCanEdit={checklist.anyone_can_edit}
      canToggle={creator}
      canComplete={creator}
      initialCompleted={checklist.completed}
      onSubmit={submitted((result) => saveChecklistEdit(deps, message, result))}
      onClose={onClose}
    />
  );
}
