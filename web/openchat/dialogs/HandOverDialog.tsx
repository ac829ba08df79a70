// Handing the room to another member, on its own or before leaving.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatMember } from "../../server/featureRecords";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import { OpenChatAvatar } from "../OpenChatAvatar";
import type { OpenChatRoomController } from "../types";
import { OpenChatModal } from "./OpenChatModal";

export interface HandOverDialogProps {
  ctl: OpenChatRoomController;
  members: readonly OpenChatMember[];
  leaveAfter: boolean;
  onBack: () => void;
  onDone: (left: boolean) => void;
}

export function HandOverDialog({ ctl, members, leaveAfter, onBack, onDone }: HandOverDialogProps) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState<OpenChatMember | null>(null);
  const myId = ctl.me?.member_id;
  const others = members.filter((member) => member.member_id !== myId);
  const title = t(leaveAfter ? "openChat.handOverAndLeave" : "openChat.handOver");

  const handOver = async (member: OpenChatMember) => {
    try {
      if (await ctl.handOver(member.member_id, leaveAfter)) onDone(leaveAfter);
    } catch (error) {
      console.warn("[OpenChat] hand-over failed:", error);
    }
  };

  return (
    <>
      <OpenChatModal title={title} onClose={onBack} className="oc-hand-over">
        <p className="oc-hint">{t(leaveAfter ? "openChat.handOverLeaveHint" : "openChat.handOverHint")}</p>
        {others.length === 0 ? (
          <p className="oc-empty">{t("openChat.handOverNoOne")}</p>
        ) : (
          <ul className="oc-member-list">
            {others.map((member) => (
              <li key={member.member_id}>
                <button type="button" className="oc-member-row clickable" onClick={() => setChosen(member)}>
                  <OpenChatAvatar url={member.avatar_url} name={member.nickname} size={36} />
                  <span className="oc-member-name">{member.nickname}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </OpenChatModal>
      {chosen !== null && (
        <ConfirmModal
          title={t("openChat.handOverConfirmFormat", { a: chosen.nickname })}
          message={t("openChat.handOverConfirmMessage")}
          confirmLabel={t("openChat.handOverConfirmFormat", { a: chosen.nickname })}
          onConfirm={() => void handOver(chosen)}
          onClose={() => setChosen(null)}
        />
      )}
    </>
  );
}
