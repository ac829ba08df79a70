// The people the user may pick in a space: friends in the personal space,
// the other members in a workspace.
import type { User } from "../server/records";

export interface ContactCandidates {
  contacts: User[];
  loading: boolean;
}

export function useContactCandidates(currentUser: User, tenantId: string): ContactCandidates {
  void currentUser;
  void tenantId;
  return { contacts: [], loading: false };
}
