// Add people to an existing channel.
import type { Channel, User } from "../server/records";

export interface InviteMembersModalProps {
  channel: Channel;
  currentUser: User;
  currentTenantId: string;
  onClose: () => void;
  onCreateWorkspace?: () => void;
}

export function InviteMembersModal(props: InviteMembersModalProps) {
  void props;
  return null;
}
