// The new-conversation dialog: a one-to-one chat, a group chat or a meeting.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import type { Channel, User } from "../server/records";
import { CandidateList, SelectedChips } from "./CandidateList";
import {
  filterByNameOrEmail,
  isPersonalSpace,
  meetingOverCapacity,
  toggleSelection,
  untitledGroupPreview,
} from "./candidates";
import { channelFullInfo, type ChannelFullInfo } from "./channelFull";
import "./CreateChannelModal.css";
import { MeetingForm } from "./MeetingForm";
import { createDirectChannel, createGroupChannel, createMeetingFor } from "./newConversation";
import { PickerDialog } from "./PickerDialog";
import { PickerFooter } from "./PickerFooter";
import type { NewConversationMode } from "./SidebarHeader";
import { useBusyGuard } from "./useBusyGuard";
import { useCandidates } from "./useContactCandidates";

export { MEETING_MAX_PARTICIPANTS } from "./candidates";

export interface CreateChannelModalProps {
  currentUser: User;
  currentTenantId: string;
  /** Fixes the first mode and hides the back button. */
  initialMode?: NewConversationMode;
  onClose: () => void;
  onCreated: (channel: Channel) => void;
  onMeetingCreated: (meetingId: string) => void;
  onCreateWorkspace: () => void;
}

type Mode = "select" | NewConversationMode;

const TITLE_KEYS = {
  select: "createChannel.newChat",
  dm: "createChannel.directChat",
  group: "createChannel.groupChat",
  meeting: "createChannel.meeting",
} as const;

const OPTIONS = [
  { mode: "dm", icon: "💬", title: "createChannel.directChat", description: "createChannel.directChatDesc" },
  { mode: "group", icon: "👥", title: "createChannel.groupChat", description: "createChannel.groupChatDesc" },
  { mode: "meeting", icon: "🎥", title: "createChannel.meeting", description: "createChannel.meetingDesc" },
] as const;

export function CreateChannelModal({
  currentUser,
  currentTenantId,
  initialMode,
  onClose,
  onCreated,
  onMeetingCreated,
  onCreateWorkspace,
}: CreateChannelModalProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const rpc = realtime.rpc.bind(realtime);
  const [mode, setMode] = useState<Mode>(initialMode ?? "select");
  const [search, setSearch] = useState("");
  const [groupName, setGroupName] = useState("");
  const [groupSelection, setGroupSelection] = useState<User[]>([]);
  const [meetingTitle, setMeetingTitle] = useState("");
  const [meetingSelection, setMeetingSelection] = useState<User[]>([]);
  const [fullInfo, setFullInfo] = useState<ChannelFullInfo | null>(null);
  const { busy, isBusy, setBusy } = useBusyGuard();

  const listMode = mode === "dm" || mode === "group";
  // Loaded afresh each time one of the two modes is entered.
  const candidates = useCandidates(currentUser, currentTenantId, { active: listMode, reloadKey: mode });
  const shown = useMemo(() => filterByNameOrEmail(candidates.contacts, search), [candidates.contacts, search]);
  const listStatus = candidates.loading
    ? t("common.loading")
    : candidates.contacts.length === 0
      ? t(isPersonalSpace(currentTenantId) ? "createChannel.noContacts" : "createChannel.noTeammates")
      : shown.length === 0
        ? t("createChannel.noSearchResults")
        : null;

  const backToSelect = () => {
    setMode("select");
    setSearch("");
    setGroupSelection([]);
    setGroupName("");
    setFullInfo(null);
  };

  const startDirect = async (user: User) => {
    if (isBusy()) return;
    setBusy(true);
    let channel: Channel;
    try {
      channel = await createDirectChannel(rpc, user);
    } catch (error) {
      console.error("Failed to create DM:", error);
      setBusy(false);
      return;
    }
    // Busy stays set: the dialog's owner closes it.
    onCreated(channel);
  };

  const createGroup = async () => {
    if (isBusy() || groupSelection.length === 0) return;
    setBusy(true);
    setFullInfo(null);
    let channel: Channel;
    try {
      channel = await createGroupChannel(rpc, groupName, groupSelection, currentTenantId);
    } catch (error) {
      console.error("Failed to create group:", error);
      setFullInfo(channelFullInfo(error));
      setBusy(false);
      return;
    }
    onCreated(channel);
  };

  const startMeeting = async () => {
    if (isBusy() || meetingOverCapacity(meetingSelection.length, currentTenantId)) return;
    setBusy(true);
    let meetingId: string;
    try {
      meetingId = await createMeetingFor(rpc, meetingTitle, meetingSelection, currentTenantId);
    } catch (error) {
      console.error("Failed to create meeting:", error);
      setBusy(false);
      return;
    }
    onMeetingCreated(meetingId);
  };

  const searchBox = (placeholder: string, autoFocus: boolean) => (
    <input
      type="text"
      className="modal-search"
      placeholder={placeholder}
      value={search}
      autoFocus={autoFocus}
      onChange={(event) => setSearch(event.target.value)}
    />
  );

  return (
    <PickerDialog
      title={t(TITLE_KEYS[mode])}
      className="create-channel-modal"
      onBack={mode !== "select" && initialMode === undefined ? backToSelect : undefined}
      onClose={onClose}
    >
      {mode === "select" &&
        OPTIONS.map((option) => (
          <button key={option.mode} type="button" className="modal-option" onClick={() => setMode(option.mode)}>
            <span className="modal-option-icon">{option.icon}</span>
            <span className="modal-option-text">
              <span className="modal-option-title">{t(option.title)}</span>
              <span className="modal-option-desc">{t(option.description)}</span>
            </span>
          </button>
        ))}
      {mode === "dm" && (
        <>
          {searchBox(t("common.searchNameOrEmail"), true)}
          <CandidateList
            users={shown}
            status={listStatus}
            showStatus
            disabled={busy}
            onClick={(user) => void startDirect(user)}
          />
        </>
      )}
      {mode === "group" && (
        <>
          <input
            type="text"
            className="modal-search modal-group-name"
            placeholder={untitledGroupPreview(groupSelection) ?? t("createChannel.groupNamePlaceholder")}
            value={groupName}
            autoFocus
            onChange={(event) => setGroupName(event.target.value)}
          />
          <SelectedChips
            selected={groupSelection}
            onRemove={(user) => setGroupSelection(toggleSelection(groupSelection, user))}
          />
          {searchBox(t("common.searchContacts"), false)}
          <CandidateList
            users={shown}
            status={listStatus}
            pickedIds={groupSelection.map((user) => user.id)}
            showStatus
            disabled={busy}
            onClick={(user) => setGroupSelection(toggleSelection(groupSelection, user))}
          />
          <PickerFooter
            fullInfo={fullInfo}
            onCreateWorkspace={onCreateWorkspace}
            onClose={onClose}
            busy={busy}
            pickedCount={groupSelection.length}
            label={t("createChannel.createGroupWithCount", { count: groupSelection.length })}
            busyLabel={t("common.creating")}
            onSubmit={() => void createGroup()}
          />
        </>
      )}
      {mode === "meeting" && (
        <MeetingForm
          currentUser={currentUser}
          currentTenantId={currentTenantId}
          title={meetingTitle}
          onTitleChange={setMeetingTitle}
          selected={meetingSelection}
          onSelectedChange={setMeetingSelection}
          busy={busy}
          onStart={() => void startMeeting()}
        />
      )}
    </PickerDialog>
  );
}
