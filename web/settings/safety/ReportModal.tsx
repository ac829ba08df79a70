// Reporting a user or a message, with a reason and a detail.

export interface ReportModalProps {
  targetType: "message" | "user";
  targetId: string;
  onClose: () => void;
}

export function ReportModal(props: ReportModalProps) {
  void props;
  return null;
}
