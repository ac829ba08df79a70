// The open conversation: its header names the channel and, in the narrow
// layout, leads back to the list.
import { useTranslation } from "react-i18next";
import type { Channel } from "../server/records";
import { channelDisplayName } from "../widgets/channelDisplayName";
import "./ChatArea.css";

export type CallKind = "audio" | "video";

export interface ChatAreaProps {
  channel: Channel;
  currentUserId: string;
  narrow: boolean;
  onBack: () => void;
  onStartCall?: (userId: string, kind: CallKind) => void;
  onJoinMeeting: (meetingId: string) => void;
  onCreateWorkspace: () => void;
  /** Message id to open the conversation at. */
  jumpTarget: string | null;
  onJumpTargetConsumed: () => void;
  onLeaveChannel: (channelId: string) => void;
}

export function ChatArea({ channel, currentUserId, narrow, onBack }: ChatAreaProps) {
  const { t } = useTranslation();
  return (
    <div className="chat-area">
      <div className="chat-header">
        {narrow && (
          <button type="button" className="back-button" aria-label={t("common.back")} onClick={onBack}>
            ←
          </button>
        )}
        <div className="chat-header-info">
          <span className="chat-header-name">{channelDisplayName(channel, currentUserId)}</span>
        </div>
      </div>
      <div className="chat-body" />
    </div>
  );
}
