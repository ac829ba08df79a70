// One message of the list: the sender's avatar (other people's), the
// bubble with sender line, reply quote and content, the time column, and
// the reaction chips under it. Every decision comes from the row facts.
import { PushPin, Star } from "@phosphor-icons/react";
import clsx from "clsx";
import type { MouseEvent, ReactNode } from "react";
import { useTranslation } from "react-i18next";

import { markReactionSent, ReactionPicker } from "../content";
import type { User } from "../server/records";
import { StorageClient } from "../server/storage";
import { firstGrapheme } from "../widgets/channelDisplayName";
import { OfficialBadge } from "../widgets/OfficialBadge";
import { renderMessageContent, type ContentContext } from "./contentDispatch";
import { bubbleTypeClass, replyQuote, senderName, showsSenderLine, type RowFacts, type RowItem } from "./messageRows";
import { formatTimeOfDay } from "./messageRowsTime";
import { MessageReactions } from "./MessageRowReactions";
import "./MessageRow.css";

const AVATAR_THUMBNAIL_PX = 72;
const NO_MEMBERS: ContentContext["members"] = [];

export interface RowCallbacks {
  jumpToMessage: (messageId: string) => void;
  applyReaction: (message: RowItem, emoji: string) => void;
  openProfile: (user: User) => void;
  openFullTextWindow: ContentContext["openFullTextWindow"];
  /** A picture or video of a message was clicked: the gallery opens at it. */
  openGallery?: ContentContext["openGallery"];
  retryPendingSend: (item: RowItem) => void;
  cancelPendingSend: (item: RowItem) => void;
  onContextMenu?: (event: MouseEvent, message: RowItem) => void;
  onJoinMeeting?: ContentContext["onJoinMeeting"];
  /** The poll and checklist calls of the conversation. */
  content?: ContentContext["content"];
  openFileInfo?: ContentContext["openFileInfo"];
  /** The channel's members, as the rows name them (checklist ticks). */
  members?: ContentContext["members"];
  /** Opens the quick-reaction picker of a message (null closes it); one is open at a time. */
  setReactionPickerFor?: (messageId: string | null) => void;
}

export interface MessageRowProps {
  item: RowItem;
  facts: RowFacts;
  currentUserId: string;
  channelType: string;
  botChannel: boolean;
  callbacks: RowCallbacks;
  editing?: boolean;
  /** The in-place editor shown in the bubble while `editing`. */
  editArea?: ReactNode;
  highlighted?: boolean;
  /** Selection mode of the list; items being sent are never selectable. */
  selectionMode?: boolean;
  selected?: boolean;
  onToggleSelect?: (message: RowItem) => void;
  /** This message's quick-reaction picker is open. */
  reactionPickerOpen?: boolean;
}

function stop(action: () => void) {
  return (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
}

function Avatar({ sender, onOpen }: { sender: User | null; onOpen: (user: User) => void }) {
  const { t } = useTranslation();
  const name = senderName(sender) ?? t("common.peerDeleted");
  const path = sender?.avatar_url ?? "";
  return (
    <div
      className={clsx("message-avatar", sender !== null && "clickable")}
      title={name}
      onClick={sender === null ? undefined : stop(() => onOpen(sender))}
    >
      {firstGrapheme(name).toUpperCase()}
      {path !== "" && (
        <img
          className="message-avatar-img"
          src={StorageClient.client().getThumbnailUrl(path, AVATAR_THUMBNAIL_PX)}
          alt=""
          draggable={false}
        />
      )}
    </div>
  );
}

function TimeSide({ item, facts, callbacks }: Pick<MessageRowProps, "item" | "facts" | "callbacks">) {
  const { t } = useTranslation();
  const time = facts.time;
  switch (time.kind) {
    case "empty":
      return <div className="message-time-side" />;
    case "sending":
      return (
        <div className="message-time-side">
          <span className="message-sending" title={t("chatArea.sendingStatus")}>
            ⏳
          </span>
        </div>
      );
    case "failed":
      return (
        <div className="message-time-side">
          <button
            type="button"
            className="message-failed"
            title={t("chatArea.failedClickToRetry")}
            onClick={stop(() => callbacks.retryPendingSend(item))}
          >
            {`⚠️ ${t("chatArea.retry")}`}
          </button>
        </div>
      );
    case "stored": {
      const line = time.timeLine;
      const badges = line !== null && (
        <>
          {line.pinned && (
            <span className="message-badge pinned" aria-label={t("chatArea.pinnedBadge")}>
              <PushPin size={11} weight="fill" aria-hidden />
            </span>
          )}
          {line.starred && (
            <span className="message-badge starred" aria-label={t("chatArea.starredBadge")}>
              <Star size={11} weight="fill" aria-hidden />
            </span>
          )}
        </>
      );
      return (
        <div className="message-time-side">
          {time.unreadCount > 0 && <span className="message-unread-count">{time.unreadCount}</span>}
          {time.edited && <span className="message-edited">{t("chatArea.edited")}</span>}
          {line !== null && (
            <span className="message-time-line">
              {!facts.mine && badges}
              {line.showTime && <span className="message-time">{formatTimeOfDay(item.created_at)}</span>}
              {facts.mine && badges}
            </span>
          )}
        </div>
      );
    }
  }
}

export function MessageRow({
  item,
  facts,
  currentUserId,
  channelType,
  botChannel,
  callbacks,
  editing = false,
  editArea,
  highlighted = false,
  selectionMode = false,
  selected = false,
  onToggleSelect,
  reactionPickerOpen = false,
}: MessageRowProps) {
  const { t } = useTranslation();
  const selectable = selectionMode && item.pending === undefined;
  // Only stored messages take reactions: an item being sent has no id the server knows.
  const reactable = !botChannel && item.type !== "system" && item.pending === undefined;
  const setPickerFor = callbacks.setReactionPickerFor;
  const side = facts.mine ? "mine" : "other";
  const quote = replyQuote(item);
  const content = renderMessageContent(item, editing, {
    t,
    selectionMode,
    openFullTextWindow: callbacks.openFullTextWindow,
    openGallery: callbacks.openGallery,
    retryPendingSend: callbacks.retryPendingSend,
    cancelPendingSend: callbacks.cancelPendingSend,
    editArea,
    currentUserId,
    isMine: facts.mine,
    members: callbacks.members ?? NO_MEMBERS,
    onJoinMeeting: callbacks.onJoinMeeting,
    content: callbacks.content,
    openFileInfo: callbacks.openFileInfo,
  });

  const trigger = reactable && setPickerFor !== undefined && (
    <button
      type="button"
      className={clsx("reaction-trigger", reactionPickerOpen && "open")}
      onClick={stop(() => setPickerFor(reactionPickerOpen ? null : item.id))}
    >
      ☺
    </button>
  );
  // The trigger stands beyond the time column, so it never covers the time.
  const timeColumn = (
    <div className="message-side">
      <TimeSide item={item} facts={facts} callbacks={callbacks} />
      {trigger}
    </div>
  );

  return (
    <div
      id={`msg-${item.id}`}
      className={clsx(
        "message-row",
        side,
        editing && "editing",
        selectable && "selectable",
        selectable && selected && "selected",
        highlighted && "highlight-jump",
      )}
      onClick={selectable ? () => onToggleSelect?.(item) : undefined}
    >
      {selectable && <span className={clsx("select-checkbox", selected && "checked")}>{selected ? "✓" : ""}</span>}
      {!facts.mine &&
        (facts.groupStart ? (
          <Avatar sender={item.sender} onOpen={callbacks.openProfile} />
        ) : (
          <div className="message-avatar-spacer" />
        ))}
      {facts.mine && timeColumn}
      <div className="message-bubble-wrapper">
        <div className="reaction-anchor">
          <div
            className={clsx("message", side, bubbleTypeClass(item))}
            onContextMenu={
              callbacks.onContextMenu === undefined ? undefined : (e) => callbacks.onContextMenu?.(e, item)
            }
          >
            {showsSenderLine(facts.mine, channelType) && (
              <div className="message-sender">
                {senderName(item.sender) ?? t("common.peerDeleted")}
                {item.sender?.official === true && <OfficialBadge size={14} />}
              </div>
            )}
            {quote !== null && (
              <button
                type="button"
                className="message-reply-quote"
                title={t("chatArea.jumpToOriginal")}
                onClick={stop(() => callbacks.jumpToMessage(quote.targetId))}
              >
                <span className="message-reply-sender">{quote.senderName ?? t("common.peerDeleted")}</span>
                <span className="message-reply-text">
                  {quote.text.kind === "content"
                    ? quote.text.content
                    : t(quote.text.kind === "photo" ? "chatArea.photo" : "chatArea.message")}
                </span>
              </button>
            )}
            {content}
          </div>
          {reactable && reactionPickerOpen && setPickerFor !== undefined && (
            <ReactionPicker
              onPick={(emoji) => {
                markReactionSent(emoji);
                setPickerFor(null);
                callbacks.applyReaction(item, emoji);
              }}
            />
          )}
        </div>
        <MessageReactions
          reactions={item.reactions}
          currentUserId={currentUserId}
          side={side}
          onChoose={botChannel ? null : (emoji) => callbacks.applyReaction(item, emoji)}
        />
      </div>
      {!facts.mine && timeColumn}
    </div>
  );
}
