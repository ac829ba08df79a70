// What leaving a conversation asks of the user before it happens: the owner
// of a shared channel must hand it over or delete it first, the last member
// deletes it (and its boards, which they acknowledge), everyone else is asked
// a plain question.
import { i18n } from "../appearance/i18n";
import type { Channel } from "../server/records";
import type { RpcMethodName, RpcParams, RpcResult } from "../server/rpcCatalogue";

export type Rpc = <M extends RpcMethodName>(method: M, params: RpcParams<M>) => Promise<RpcResult<M>>;

function isShared(channel: Channel): boolean {
  return channel.type === "group" || channel.type === "public";
}

/** The members a channel has; a public channel's list may hold only some of them. */
export function memberTotal(channel: Channel): number {
  return Math.max(channel.members.length, channel.member_count);
}

export function isOnlyMember(channel: Channel): boolean {
  return memberTotal(channel) === 1;
}

/**
 * The owner of a group or public channel with others in it: leaving would
 * leave them without an owner, so they hand it over or delete it instead.
 */
export function isOwnersLeave(channel: Channel, myId: string): boolean {
  return isShared(channel) && channel.owner_id === myId && memberTotal(channel) > 1;
}

/** The label of the leave entry: the delete label when the user is the last member. */
export function leaveLabel(channel: Channel): string {
  const direct = channel.type === "direct";
  if (isOnlyMember(channel)) return i18n.t(direct ? "chatArea.deleteDirect" : "chatArea.deleteGroup");
  return i18n.t(direct ? "chatArea.leaveDirect" : "chatArea.leaveGroup");
}

export type LeaveStep =
  | { kind: "ownerDialog" }
  /** A confirmation in the page, with the board tick box when `ack` is not null. */
  | { kind: "confirmDelete"; ack: string | null }
  /** The native question. */
  | { kind: "ask"; message: string; title: string; okLabel: string };

/** Whether the step depends on the board acknowledgement (fetch it first). */
export function needsBoardAck(channel: Channel, myId: string): boolean {
  return !isOwnersLeave(channel, myId) && isOnlyMember(channel);
}

/** The step leaving takes; `ack` is the board acknowledgement fetched for a last member. */
export function leaveStep(channel: Channel, myId: string, ack: string | null): LeaveStep {
  if (isOwnersLeave(channel, myId)) return { kind: "ownerDialog" };
  if (isOnlyMember(channel)) {
    if (channel.type !== "direct" || ack !== null) return { kind: "confirmDelete", ack };
    return {
      kind: "ask",
      message: i18n.t("chatArea.deleteLastMemberConfirm"),
      title: i18n.t("chatArea.deleteLastMemberTitle"),
      okLabel: leaveLabel(channel),
    };
  }
  return {
    kind: "ask",
    message: i18n.t(channel.type === "direct" ? "chatArea.leaveRoomConfirm" : "chatArea.leaveChannelConfirm"),
    title: i18n.t("common.confirm"),
    okLabel: i18n.t("chatArea.leave"),
  };
}

/**
 * The tick-box text for deleting a channel that has boards, or null when it
 * has none. A failed look-up is logged and asks for nothing.
 */
export async function fetchBoardDeleteAck(rpc: Rpc, channelId: string): Promise<string | null> {
  try {
    const stats = await rpc("getChannelBoardStats", { channel_id: channelId });
    const boards = typeof stats.board_count === "number" ? stats.board_count : 0;
    if (boards <= 0) return null;
    const articles = typeof stats.article_count === "number" ? stats.article_count : 0;
    return i18n.t("chatArea.boardDeleteAck", { boards, articles });
  } catch (error) {
    console.warn("[ChatHeader] board statistics failed:", error);
    return null;
  }
}
