// Deleting the account, with an optional reason, then back to sign-in.

export interface DeleteAccountDialogProps {
  onClose: () => void;
}

export function DeleteAccountDialog(props: DeleteAccountDialogProps) {
  void props;
  return null;
}
