// Add people to an existing channel.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import type { Channel, User } from "../server/records";
import { CandidateList, SelectedChips } from "./CandidateList";
import { filterByNameOrEmail, toggleSelection } from "./candidates";
import { channelFullInfo, type ChannelFullInfo } from "./channelFull";
import { PickerDialog } from "./PickerDialog";
import { PickerFooter } from "./PickerFooter";
import { useBusyGuard } from "./useBusyGuard";
import { useCandidates } from "./useContactCandidates";

export interface InviteMembersModalProps {
  channel: Channel;
  currentUser: User;
  currentTenantId: string;
  onClose: () => void;
  onCreateWorkspace?: () => void;
}

export function InviteMembersModal({
  channel,
  currentUser,
  currentTenantId,
  onClose,
  onCreateWorkspace,
}: InviteMembersModalProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const candidates = useCandidates(currentUser, currentTenantId);
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<User[]>([]);
  const [fullInfo, setFullInfo] = useState<ChannelFullInfo | null>(null);
  const { busy, isBusy, setBusy } = useBusyGuard();

  // Members are left out as the channel stands now, so someone added meanwhile is not offered.
  const addable = useMemo(() => {
    const members = new Set(channel.members.map((member) => member.user_id));
    return candidates.contacts.filter((user) => !members.has(user.id));
  }, [candidates.contacts, channel.members]);
  const shown = useMemo(() => filterByNameOrEmail(addable, search), [addable, search]);
  const status = candidates.loading
    ? t("common.loading")
    : addable.length === 0
      ? t("inviteMembers.noContactsToAdd")
      : shown.length === 0
        ? t("inviteMembers.noSearchResults")
        : null;

  const add = async () => {
    if (isBusy() || selected.length === 0) return;
    setBusy(true);
    setFullInfo(null);
    try {
      await realtime.rpc("addMember", { channel_id: channel.id, user_ids: selected.map((user) => user.id) });
    } catch (error) {
      console.error("Failed to add members:", error);
      const info = channelFullInfo(error);
      if (info !== null) setFullInfo(info);
      else window.alert(t("inviteMembers.addFailed"));
      setBusy(false);
      return;
    }
    onClose();
  };

  const toggle = (user: User) => setSelected(toggleSelection(selected, user));

  return (
    <PickerDialog title={t("inviteMembers.title")} className="invite-members-modal" onClose={onClose}>
      <SelectedChips selected={selected} onRemove={toggle} />
      <input
        type="text"
        className="modal-search"
        placeholder={t("common.searchNameOrEmail")}
        value={search}
        autoFocus
        onChange={(event) => setSearch(event.target.value)}
      />
      <CandidateList
        users={shown}
        status={status}
        pickedIds={selected.map((user) => user.id)}
        showStatus
        disabled={busy}
        onClick={toggle}
      />
      <PickerFooter
        fullInfo={fullInfo}
        onCreateWorkspace={onCreateWorkspace}
        onClose={onClose}
        busy={busy}
        pickedCount={selected.length}
        label={t("inviteMembers.addWithCount", { count: selected.length })}
        busyLabel={t("inviteMembers.adding")}
        onSubmit={() => void add()}
      />
    </PickerDialog>
  );
}
