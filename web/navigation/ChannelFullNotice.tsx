// The hint shown where joining or adding people failed because the room is full.
import type { ChannelFullInfo } from "./channelFull";

export interface ChannelFullNoticeProps {
  info: ChannelFullInfo;
  onCreateWorkspace?: () => void;
}

export function ChannelFullNotice(props: ChannelFullNoticeProps) {
  void props;
  return null;
}
