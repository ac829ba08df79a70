// New board comments and posts. These try the desktop first in every case;
// the toast is the fallback when the window is in front.
import { i18n } from "../../appearance/i18n";
import type { RpcPushes } from "../../server/rpcCatalogue";
import { NOTHING, firstText, type NoticeItem, type NotifySituation, type PushDecision } from "./decision";
import { notificationEnabled } from "./gates";

interface BoardPost {
  article_title?: string;
  content?: string;
  channel_id?: string;
}

function boardItem(id: string, line: string, post: BoardPost): NoticeItem {
  return {
    id,
    title: firstText(i18n.t("common.board"), post.article_title),
    body: post.content ? `${line}: ${post.content}` : line,
    ...(post.channel_id ? { open: { kind: "channel", channelId: post.channel_id } } : {}),
  };
}

export function decideBoardComment(
  payload: RpcPushes["board.comment.created"],
  situation: NotifySituation,
): PushDecision {
  const myId = situation.user?.id;
  if (myId === undefined || payload.author_id === myId) return NOTHING;
  const replyToMine = payload.parent_author_id === myId;
  if (!replyToMine && payload.article_author_id !== myId) return NOTHING;
  if (!notificationEnabled(situation.user, "notif_board_comment")) return NOTHING;
  const name = firstText(i18n.t("common.unknown"), payload.author_name);
  const line = i18n.t(replyToMine ? "app.boardReplyBy" : "app.boardCommentBy", { name });
  return { sound: false, item: boardItem(`board-${payload.comment_id ?? ""}`, line, payload) };
}

export function decideBoardArticle(
  payload: RpcPushes["board.article.created"],
  situation: NotifySituation,
): PushDecision {
  const myId = situation.user?.id;
  if (myId === undefined || payload.author_id === myId) return NOTHING;
  if (!notificationEnabled(situation.user, "notif_board_article")) return NOTHING;
  const name = firstText(i18n.t("common.unknown"), payload.author_name);
  const line = i18n.t("app.boardPostBy", { name });
  return { sound: false, item: boardItem(`board-article-${payload.article_id ?? ""}`, line, payload) };
}
