// One message of a room or DM: a notice for hidden and blocked messages,
// otherwise the bubble with its quote and content, the time at the end of
// a group and the reaction chips.
import clsx from "clsx";
import { useState, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import { ClampedMessageText } from "../conversation";
import type { OpenChatMessage } from "../server/featureRecords";
import { cutText, ROW_TEXT_LIMIT } from "../widgets/textCut";
import { localPreviewSrc, photoDetailSrc, stickerImageSrc } from "./mediaUrls";
import { formatMessageTime, isNoticeMessage, messageSummary, photoUrls, wasEdited } from "./messageGroups";
import { OpenChatAvatar } from "./OpenChatAvatar";
import { OpenChatPoll } from "./OpenChatPoll";
import type { OpenChatRoomController } from "./types";

export interface OpenChatPerson {
  member_id: string;
  nickname: string;
  avatar_url: string | null;
}

export interface OpenChatMessageRowProps {
  line: OpenChatMessage;
  mine: boolean;
  first: boolean;
  last: boolean;
  ctl: OpenChatRoomController;
  isOwner: boolean;
  onMenu: (x: number, y: number) => void;
  onPerson: (person: OpenChatPerson) => void;
  onOpenMedia: (url: string) => void;
  onJump: (messageId: string) => void;
}

const MAX_PREVIEWS = 4;

export function OpenChatMessageRow(props: OpenChatMessageRowProps) {
  const { line, mine, first, last, ctl, isOwner, onMenu, onPerson } = props;
  const { t } = useTranslation();
  const { storage } = useApp().services;

  const openMenu = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    onMenu(event.clientX, event.clientY);
  };

  if (isNoticeMessage(line)) {
    const hidden = Boolean(line.moderated_by);
    const canUnhide = line.moderated_by === "owner" && isOwner && !ctl.isDM;
    return (
      <div className="oc-notice-row" data-id={line.id} onContextMenu={canUnhide ? openMenu : undefined}>
        <span>{hidden ? messageSummary(line) : t("openChat.blockedMessage")}</span>
        {canUnhide && (
          <button type="button" className="oc-link" onClick={() => void ctl.unhide(line.id)}>
            {t("openChat.unhide")}
          </button>
        )}
      </div>
    );
  }

  const sender: OpenChatPerson = {
    member_id: line.sender?.id ?? line.sender_id,
    nickname: line.sender?.nickname ?? "",
    avatar_url: line.sender?.avatar_url ?? null,
  };
  const showPerson = () => onPerson(sender);
  // A sticker drawn as its picture, or photos without a quote, stand without a bubble.
  const stickerShown = line.type === "sticker" && stickerImageSrc(line, storage) !== null;
  const bare = line.pending === undefined && (stickerShown || (isPhotoMessage(line) && !line.reply_to));
  const reactions = line.reactions.filter((reaction) => reaction.count > 0);
  const myId = ctl.me?.member_id ?? null;

  return (
    <div className={clsx("oc-msg", mine && "mine", first && "first")} data-id={line.id}>
      {!mine && (
        <div className="oc-msg-avatar">
          {first && <OpenChatAvatar url={sender.avatar_url} name={sender.nickname} size={34} onClick={showPerson} />}
        </div>
      )}
      <div className="oc-msg-body">
        {!mine && first && (
          <button type="button" className="oc-msg-name" onClick={showPerson}>
            {sender.nickname}
          </button>
        )}
        <div className="oc-msg-line">
          <div
            className={clsx("oc-bubble", bare && "bare")}
            onContextMenu={line.pending === undefined ? openMenu : undefined}
          >
            {line.reply_to && (
              <button type="button" className="oc-quote" onClick={() => props.onJump(line.reply_to?.id ?? "")}>
                <span className="oc-quote-name">{line.reply_to.sender?.nickname ?? ""}</span>
                <span className="oc-quote-text">{messageSummary(line.reply_to)}</span>
              </button>
            )}
            <MessageContent {...props} />
          </div>
          {last && (
            <span className="oc-time">
              {wasEdited(line) && `${t("chatArea.edited", { defaultValue: "edited" })} · `}
              {formatMessageTime(line.created_at)}
            </span>
          )}
        </div>
        {reactions.length > 0 && (
          <div className="oc-reactions">
            {reactions.map((reaction) => (
              <button
                key={reaction.emoji}
                type="button"
                className={clsx("oc-reaction", myId !== null && reaction.user_ids.includes(myId) && "mine")}
                disabled={ctl.closed}
                onClick={() => void ctl.react(line.id, reaction.emoji)}
              >
                <span>{reaction.emoji}</span>
                <span>{reaction.count}</span>
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}

function isPhotoMessage(message: OpenChatMessage): boolean {
  return message.type === "image" || message.type === "album";
}

function MessageContent({ line, mine, ctl, isOwner, onOpenMedia }: OpenChatMessageRowProps) {
  const { t } = useTranslation();
  const { storage } = useApp().services;
  const [expanded, setExpanded] = useState(false);

  if (line.pending !== undefined) {
    const previews = line.pending.previews.slice(0, MAX_PREVIEWS);
    return (
      <div className="oc-pending">
        <div className={`oc-photos n${Math.max(1, Math.min(previews.length, MAX_PREVIEWS))}`}>
          {previews.map((preview, index) => {
            const src = localPreviewSrc(preview);
            return src === null ? null : <img key={index} className="oc-pending-preview" src={src} alt="" />;
          })}
        </div>
        <div className="oc-progress">
          <div className="oc-progress-bar" style={{ width: `${Math.round(line.pending.progress * 100)}%` }} />
        </div>
      </div>
    );
  }
  if (line.type === "sticker") {
    const src = stickerImageSrc(line, storage);
    if (src === null) return <div className="oc-text">{t("openChat.sticker")}</div>;
    return <img className="oc-sticker" src={src} alt={t("openChat.sticker")} width={140} height={140} />;
  }
  if (isPhotoMessage(line)) {
    const urls = photoUrls(line);
    if (urls.length === 0) return <div className="oc-text">{t("openChat.photo")}</div>;
    const shown = urls.slice(0, MAX_PREVIEWS);
    const width = urls.length === 1 ? 720 : 480;
    return (
      <div className={`oc-photos n${shown.length}`}>
        {shown.map((url, index) => {
          const src = photoDetailSrc(url, width, storage);
          const further = index === MAX_PREVIEWS - 1 && urls.length > MAX_PREVIEWS ? urls.length - MAX_PREVIEWS : 0;
          if (src === null) {
            return (
              <span key={index} className="oc-photo oc-photo-unloaded">
                {t("openChat.photo")}
              </span>
            );
          }
          return (
            <button key={index} type="button" className="oc-photo" onClick={() => onOpenMedia(url)}>
              <img src={src} alt={t("openChat.photo")} loading="lazy" />
              {further > 0 && <span className="oc-photo-more">+{further}</span>}
            </button>
          );
        })}
      </div>
    );
  }
  if (line.type === "poll") {
    return (
      <OpenChatPoll
        line={line}
        myId={ctl.me?.member_id ?? null}
        canClose={(mine || isOwner) && !ctl.closed}
        ctl={ctl}
      />
    );
  }
  if (expanded) return <div className="oc-text">{line.content}</div>;
  // Folded, the row lays out only what its clamp can show.
  const shown = cutText(line.content, ROW_TEXT_LIMIT);
  return (
    <div className="oc-text">
      <ClampedMessageText moreLabel={t("chatArea.viewFullText")} onMore={() => setExpanded(true)} cut={shown.cut}>
        {shown.text}
      </ClampedMessageText>
    </div>
  );
}
