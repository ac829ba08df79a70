// Sending feedback from the about category.

export interface FeedbackDialogProps {
  onClose: () => void;
}

export function FeedbackDialog(props: FeedbackDialogProps) {
  void props;
  return null;
}
