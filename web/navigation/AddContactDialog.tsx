// Add a friend or invite a teammate: the invite link, or a lookup by exact username.
import type { User } from "../server/records";
import type { InviteLinkState } from "./useInviteLink";

export interface AddContactDialogProps {
  currentUser: User;
  currentTenantId: string;
  personal: boolean;
  /** Ids already added when the dialog opened (grows with each add). */
  alreadyAdded: ReadonlySet<string>;
  inviteLink: InviteLinkState;
  /** A person was added or invited: the contact list reloads. */
  onAdded: () => void;
  onClose: () => void;
}

export function AddContactDialog(props: AddContactDialogProps) {
  void props;
  return null;
}

export { alreadyAddedSnapshot } from "./addContact";
