// Creating a room.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the dialogs' owner */

export interface CreateRoomDialogProps {
  onClose: () => void;
  onCreated: (roomId: string) => void;
}

export function CreateRoomDialog(_props: CreateRoomDialogProps) {
  return null;
}
