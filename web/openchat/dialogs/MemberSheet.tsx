// Another member of a room or DM.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the dialogs' owner */
import type { OpenChatRoomController } from "../types";

export interface MemberSheetProps {
  person: { member_id: string; nickname: string; avatar_url: string | null };
  ctl: OpenChatRoomController;
  onClose: () => void;
  onNotice: (text: string) => void;
  onOpenDM: (dmId: string) => void;
}

export function MemberSheet(_props: MemberSheetProps) {
  return null;
}
