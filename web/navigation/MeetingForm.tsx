// The meeting mode of the new-conversation dialog: a title, the people to
// invite, and the cap of a meeting in the personal space.
import { useTranslation } from "react-i18next";

import type { User } from "../server/records";
import { meetingOverCapacity, MEETING_MAX_PARTICIPANTS, toggleSelection } from "./candidates";
import { MemberPicker } from "./MemberPicker";
import { useContactCandidates } from "./useContactCandidates";

export const MEETING_TITLE_MAX_CHARS = 60;

export interface MeetingFormProps {
  currentUser: User;
  currentTenantId: string;
  title: string;
  onTitleChange: (title: string) => void;
  selected: readonly User[];
  onSelectedChange: (selected: User[]) => void;
  busy: boolean;
  onStart: () => void;
}

export function MeetingForm({
  currentUser,
  currentTenantId,
  title,
  onTitleChange,
  selected,
  onSelectedChange,
  busy,
  onStart,
}: MeetingFormProps) {
  const { t } = useTranslation();
  const { contacts, loading } = useContactCandidates(currentUser, currentTenantId);
  const overCapacity = meetingOverCapacity(selected.length, currentTenantId);
  const label = busy
    ? t("common.creating")
    : selected.length > 0
      ? t("meeting.startWithCount", { count: selected.length })
      : t("meeting.start");
  return (
    <>
      <input
        type="text"
        className="modal-search"
        placeholder={t("meeting.titlePlaceholder")}
        maxLength={MEETING_TITLE_MAX_CHARS}
        value={title}
        autoFocus
        onChange={(event) => onTitleChange(event.target.value)}
      />
      <MemberPicker
        contacts={contacts}
        loading={loading}
        selected={selected}
        disabled={busy}
        onToggle={(user) => onSelectedChange(toggleSelection(selected, user))}
      />
      {overCapacity && (
        <div className="modal-hint modal-hint-error">
          {t("meeting.capacityBody", { count: selected.length + 1, cap: MEETING_MAX_PARTICIPANTS })}
        </div>
      )}
      <button type="button" className="modal-create-btn" disabled={busy || overCapacity} onClick={onStart}>
        {label}
      </button>
    </>
  );
}
