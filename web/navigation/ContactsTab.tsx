// The contacts tab's body: the own row, the friends or teammates, removal.
import type { User } from "../server/records";
import type { ContactsState } from "./useContacts";

export interface ContactsTabProps {
  contacts: ContactsState;
  currentUser: User;
  personal: boolean;
  workspaceName: string;
  searchText: string;
  onSearchText: (text: string) => void;
  selectedContactId: string | null;
  onSelectContact: (user: User) => void;
  onShowProfile: () => void;
}

export function ContactsTab(props: ContactsTabProps) {
  void props;
  return null;
}
