// A one-to-one call's record in the conversation.
import clsx from "clsx";
import type { TFunction } from "i18next";
import { useTranslation } from "react-i18next";

import "./systemBubbles.css";

import type { Message } from "../server/records";
import { formatCallLogDuration, parseCallInfo, type CallInfo } from "./systemMessages";

export interface CallBubbleProps {
  msg: Message;
  currentUserId: string;
  isMine: boolean;
}

interface CallLine {
  title: string;
  subtitle: string;
  /** Red tint: a call that reached the user and was not answered. */
  missed: boolean;
}

export function callLine(call: CallInfo, currentUserId: string, t: TFunction): CallLine {
  const type = call.callType === "video" ? t("common.videoCall") : t("common.voiceCall");
  if (call.connected && call.duration > 0)
    return { title: type, subtitle: formatCallLogDuration(call.duration), missed: false };
  if (call.reason === "cancelled")
    return { title: t("chatArea.cancelledCall", { type }), subtitle: t("chatArea.noAnswer"), missed: false };
  if (call.reason === "declined")
    return { title: t("chatArea.declinedCall", { type }), subtitle: t("chatArea.declinedStatus"), missed: false };
  return {
    title: t("chatArea.missedCall", { type }),
    subtitle: t("chatArea.missed"),
    missed: call.callerId !== currentUserId,
  };
}

export function CallBubble({ msg, currentUserId, isMine }: CallBubbleProps) {
  const { t } = useTranslation();
  const call = parseCallInfo(msg);
  if (call === null) return null;
  const line = callLine(call, currentUserId, t);
  return (
    <div className={clsx("call-bubble", isMine ? "mine" : "other")}>
      <div className={clsx("call-bubble-icon", line.missed && "missed")}>
        <span className="call-icon-emoji">{call.callType === "video" ? "📹" : "📞"}</span>
      </div>
      <div className="call-bubble-text">
        <div className="call-bubble-title">{line.title}</div>
        <div className="call-bubble-subtitle">{line.subtitle}</div>
      </div>
    </div>
  );
}
