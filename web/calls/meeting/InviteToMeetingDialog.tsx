// Inviting contacts into the running meeting: the member picker over the
// people of the meeting's space, without those already in it.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { MemberPicker, useContactCandidates } from "../../navigation";
import type { User } from "../../server/records";
import "../../styles/dialogs.css";
import { closeOnBackdropPress } from "../../widgets/backdrop";
import { useEscapeClose } from "../../widgets/escapeStack";

export interface InviteToMeetingDialogProps {
  currentUser: User;
  /** The meeting's space; "" for the personal one. */
  tenantId: string;
  /** Me and everyone in the meeting: never offered. */
  excludeIds: readonly string[];
  onClose: () => void;
  /** Sends the invitation; a rejection keeps the dialog open with its selection. */
  onInvite: (userIds: string[]) => Promise<void>;
}

export function InviteToMeetingDialog({
  currentUser,
  tenantId,
  excludeIds,
  onClose,
  onInvite,
}: InviteToMeetingDialogProps) {
  const { t } = useTranslation();
  const { contacts, loading } = useContactCandidates(currentUser, tenantId);
  const [selected, setSelected] = useState<User[]>([]);
  const [sending, setSending] = useState(false);
  useEscapeClose(onClose);

  const toggle = (user: User) =>
    setSelected((current) =>
      current.some((picked) => picked.id === user.id)
        ? current.filter((picked) => picked.id !== user.id)
        : [...current, user],
    );

  const invite = async () => {
    if (sending || selected.length === 0) return;
    setSending(true);
    try {
      await onInvite(selected.map((user) => user.id));
    } catch (error) {
      console.warn("[meeting] invite failed", error);
      setSending(false);
    }
  };

  return (
    <div className="modal-overlay meeting-invite-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content meeting-invite" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t("meeting.invite")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">
          <MemberPicker
            contacts={contacts}
            loading={loading}
            selected={selected}
            excludeIds={excludeIds}
            onToggle={toggle}
            disabled={sending}
          />
        </div>
        <div className="modal-footer">
          <button type="button" className="modal-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button
            type="button"
            className="modal-btn primary"
            disabled={sending || selected.length === 0}
            onClick={() => void invite()}
          >
            {t("meeting.inviteWithCount", { count: selected.length })}
          </button>
        </div>
      </div>
    </div>
  );
}
