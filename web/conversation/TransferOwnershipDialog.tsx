// The choice of the member who becomes the conversation's owner.
import { useTranslation } from "react-i18next";

import type { Channel, ChannelMember } from "../server/records";
import { DialogFrame } from "../widgets/DialogFrame";
import { useEscapeClose } from "../widgets/escapeStack";

export interface TransferOwnershipDialogProps {
  channel: Channel;
  myId: string;
  onChoose: (member: ChannelMember) => void;
  onClose: () => void;
}

/** The member nickname, else the user nickname, else the user id. */
export function transferName(member: ChannelMember): string {
  return member.nickname || member.user?.nickname || member.user_id;
}

export function TransferOwnershipDialog({ channel, myId, onChoose, onClose }: TransferOwnershipDialogProps) {
  const { t } = useTranslation();
  useEscapeClose(onClose);
  const others = channel.members.filter((member) => member.user_id !== myId);
  return (
    <DialogFrame title={t("chatArea.transferOwnership")} topmost onClose={onClose}>
      <div className="owner-leave-options">
        {others.map((member) => (
          <button
            key={member.user_id}
            type="button"
            className="transfer-member"
            data-user-id={member.user_id}
            onClick={() => onChoose(member)}
          >
            {transferName(member)}
          </button>
        ))}
      </div>
    </DialogFrame>
  );
}
