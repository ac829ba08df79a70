// The open-chat tab's right-hand pane: the chosen room or DM, a room's
// preview, or a hint.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the view's owner */
import type { OpenChatSelection } from "./types";

export interface OpenChatPaneProps {
  selection: OpenChatSelection | null;
  onSelect: (selection: OpenChatSelection | null) => void;
  isNarrow: boolean;
}

export function OpenChatPane(_props: OpenChatPaneProps) {
  return null;
}
