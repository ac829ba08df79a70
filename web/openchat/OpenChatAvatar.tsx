// Shared by every open-chat screen.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the store's owner */
export interface OpenChatAvatarProps {
  url?: string | null;
  name: string;
  size?: number;
  onClick?: () => void;
}

export function OpenChatAvatar(_props: OpenChatAvatarProps) {
  return null;
}
