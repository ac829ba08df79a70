// The settings tab's body: the own profile card, the categories, sign-out.
import type { User } from "../server/records";

export interface SettingsMenuProps {
  currentUser: User;
  selectedCategory: string;
  profileSelected: boolean;
  onShowProfile: () => void;
  onSelectCategory: (id: string) => void;
  onLogout: () => void;
}

export function SettingsMenu(props: SettingsMenuProps) {
  void props;
  return <div className="settings-content" />;
}
