// Choosing a report reason.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the dialogs' owner */

export interface ReportReasonDialogProps {
  onClose: () => void;
  onPick: (reason: string, detail: string) => void;
}

export function ReportReasonDialog(_props: ReportReasonDialogProps) {
  return null;
}
