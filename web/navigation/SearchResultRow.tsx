// One message the chats tab's search found: the conversation it is in, when
// it was sent, who sent it and what it says.
import { useTranslation } from "react-i18next";

import type { Channel, Message } from "../server/records";
import { channelDisplayName } from "../widgets/channelDisplayName";
import { lineText } from "../widgets/textCut";
import { formatListTime } from "../widgets/timeFormat";

export interface SearchResultRowProps {
  message: Message;
  /** The conversation of the message among the space's, when it is there. */
  channel: Channel | undefined;
  myId: string;
  onOpen: (channelId: string, messageId: string) => void;
}

export function SearchResultRow({ message, channel, myId, onOpen }: SearchResultRowProps) {
  const { t } = useTranslation();
  const sender = message.sender?.nickname ?? "";
  return (
    <button
      type="button"
      className="channel-item search-result-item"
      data-message-id={message.id}
      onClick={() => onOpen(message.channel_id, message.id)}
    >
      <span className="channel-info">
        <span className="channel-top">
          <span className="channel-name">
            {channel === undefined ? t("common.unknown") : channelDisplayName(channel, myId)}
          </span>
          <span className="channel-time">{formatListTime(message.created_at)}</span>
        </span>
        <span className="channel-bottom">
          <span className="channel-preview">
            <span className="search-result-sender">{sender !== "" ? sender : t("common.unknown")}</span>{" "}
            {lineText(message.content)}
          </span>
        </span>
      </span>
    </button>
  );
}
