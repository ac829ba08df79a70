// A searchable multi-select list of people, with chips for the picked ones.
import type { User } from "../server/records";

export interface MemberPickerProps {
  contacts: readonly User[];
  loading: boolean;
  selected: readonly User[];
  excludeIds?: readonly string[];
  onToggle: (user: User) => void;
  disabled?: boolean;
}

export function MemberPicker(props: MemberPickerProps) {
  void props;
  return null;
}
