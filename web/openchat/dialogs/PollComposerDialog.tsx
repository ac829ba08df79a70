// Composing a poll.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the dialogs' owner */

export interface PollComposerDialogProps {
  onClose: () => void;
  onSubmit: (question: string, options: string[], multiple: boolean) => void;
}

export function PollComposerDialog(_props: PollComposerDialogProps) {
  return null;
}
