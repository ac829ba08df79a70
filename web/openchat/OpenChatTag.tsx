// Shared by every open-chat screen.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the store's owner */
export interface OpenChatTagProps {
  text: string;
  filled?: boolean;
}

export function OpenChatTag(_props: OpenChatTagProps) {
  return null;
}
