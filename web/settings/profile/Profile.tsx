// The own profile: photo, nickname, status message, username, e-mail and
// the password dialog.
import type { User } from "../../server/records";

export interface ProfileProps {
  user: User;
  onClose: () => void;
  onUserUpdate: (user: User) => void;
  isNarrow: boolean;
}

export function Profile(props: ProfileProps) {
  void props;
  return <div className="profile-pane" />;
}
