// The add-members dialog as the conversation view opens it: with the channel
// and a close operation only, the user and the space read from the root.
import { openWorkspaceSettings, useApp } from "../app";
import type { Channel } from "../server/records";
import { useStore } from "../widgets/createStore";
import { InviteMembersModal } from "./InviteMembersModal";

export interface InviteMembersScreenProps {
  channel: Channel;
  onClose: () => void;
}

export function InviteMembersScreen({ channel, onClose }: InviteMembersScreenProps) {
  const app = useApp();
  const { user } = useStore(app.stores.session);
  const { currentId } = useStore(app.stores.workspace);
  if (user === null) return null;
  return (
    <InviteMembersModal
      channel={channel}
      currentUser={user}
      currentTenantId={currentId}
      onClose={onClose}
      onCreateWorkspace={() => openWorkspaceSettings(app)}
    />
  );
}
