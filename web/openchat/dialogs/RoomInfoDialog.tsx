// The room information, the user's own settings and the owner's tools.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the dialogs' owner */
import type { OpenChatRoomController } from "../types";

export type RoomInfoPage = "info" | "profile" | "edit" | "handOver" | "handOverLeave";

export interface RoomInfoDialogProps {
  ctl: OpenChatRoomController;
  initialPage?: RoomInfoPage;
  onClose: () => void;
  onLeft: () => void;
  onNotice: (text: string) => void;
  onOpenDM: (dmId: string) => void;
}

export function RoomInfoDialog(_props: RoomInfoDialogProps) {
  return null;
}
