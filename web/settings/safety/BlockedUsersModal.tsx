// The people the user blocked, with unblocking.

export interface BlockedUsersModalProps {
  onClose: () => void;
  onChanged: () => void;
  tenantId: string;
  isWorkspace: boolean;
}

export function BlockedUsersModal(props: BlockedUsersModalProps) {
  void props;
  return null;
}
