// The chat row's right-click menu: pin, mute, typing indicator.
import type { Channel } from "../server/records";

export interface ChannelMenuTarget {
  channelId: string;
  x: number;
  y: number;
}

export interface ChannelContextMenuProps {
  target: ChannelMenuTarget;
  channels: readonly Channel[];
  myId: string;
  onClose: () => void;
}

export function ChannelContextMenu(props: ChannelContextMenuProps) {
  void props;
  return null;
}
