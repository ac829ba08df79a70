// The open-chat tab of the sidebar: the gates, then the rooms and DM segments.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the tab's owner */
import type { OpenChatSelection } from "./types";

export type OpenChatModalRequest = "create" | "settings" | null;

export interface OpenChatSidebarProps {
  selection: OpenChatSelection | null;
  onSelect: (selection: OpenChatSelection | null) => void;
  modal: OpenChatModalRequest;
  onModalChange: (modal: OpenChatModalRequest) => void;
  onOpenPhoneVerify: () => void;
}

export function OpenChatSidebar(_props: OpenChatSidebarProps) {
  return null;
}
