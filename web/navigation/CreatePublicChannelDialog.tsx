// Create a public room in the current workspace.
import type { Tab } from "../app";

export interface CreatePublicChannelDialogProps {
  onClose: () => void;
  onRefreshChannels: () => Promise<void>;
  onSelectChannel: (id: string) => void;
  onTabChange: (tab: Tab) => void;
}

export function CreatePublicChannelDialog(props: CreatePublicChannelDialogProps) {
  void props;
  return null;
}
