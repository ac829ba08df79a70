// Refusing DM requests, and the block list.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the dialogs' owner */

export interface OpenChatSettingsDialogProps {
  onClose: () => void;
}

export function OpenChatSettingsDialog(_props: OpenChatSettingsDialogProps) {
  return null;
}
