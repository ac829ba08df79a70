// Joining a room under a nickname.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the dialogs' owner */
import type { OpenChatRoom } from "../../server/featureRecords";

export interface JoinRoomDialogProps {
  room: OpenChatRoom;
  onClose: () => void;
  onJoined: () => void;
}

export function JoinRoomDialog(_props: JoinRoomDialogProps) {
  return null;
}
