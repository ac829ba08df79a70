// How a conversation is named and which picture stands for it, the same in
// every list, header and picker: untitled groups are named by their
// members, and a direct chat whose peer left or was deleted still reads as
// something a person recognises.
import { i18n } from "../appearance/i18n";
import type { Channel, ChannelMember, User } from "../server/records";
import { graphemeSegmenter } from "./graphemes";

/** The `Tenant` id of the user's personal workspace (contacts, direct chats, open chat). */
export const PERSONAL_TENANT_ID = "00000000-0000-0000-0000-000000000001";

/** Member names shown in the name of an untitled group. */
export const UNTITLED_NAME_COUNT = 3;

type UserId = string | null | undefined;

function present(text: string | null | undefined): text is string {
  return text !== null && text !== undefined && text !== "";
}

/** The first of `texts` that is not empty. */
function firstPresent(...texts: (string | null | undefined)[]): string | null {
  return texts.find(present) ?? null;
}

/**
 * The first user-perceived character of `text`: an emoji, a flag or a
 * letter with its combining marks stays whole, never half a surrogate pair.
 */
export function firstGrapheme(text: string): string {
  if (text === "") return "";
  // Two ASCII characters never make one grapheme, bar CR LF: most names
  // need no segmenter (whose rules the engine would load for them).
  const first = text.charCodeAt(0);
  if (first < 0x80 && first !== 0x0d && (text.length === 1 || text.charCodeAt(1) < 0x80)) return text[0];
  const segments = graphemeSegmenter().segment(text);
  for (const { segment } of segments) return segment;
  return "";
}

export function isUntitledGroup(channel: Channel): boolean {
  return channel.type === "group" && channel.name.trim() === "";
}

function memberName(member: ChannelMember): string | null {
  return firstPresent(member.nickname, member.user?.nickname);
}

function otherMembers(channel: Channel, myId: UserId): ChannelMember[] {
  return channel.members.filter((member) => member.user_id !== myId);
}

/** The names of the members other than the user, in member order; empty names are left out. */
export function otherMemberNames(channel: Channel, myId: UserId): string[] {
  return otherMembers(channel, myId)
    .map(memberName)
    .filter((name): name is string => name !== null);
}

export function joinMemberNames(names: readonly string[]): string {
  if (names.length === 0) return i18n.t("common.groupUntitledEmpty");
  const shown = names.slice(0, UNTITLED_NAME_COUNT).join(", ");
  if (names.length <= UNTITLED_NAME_COUNT) return shown;
  return i18n.t("common.groupUntitledMore", { names: shown, count: names.length - UNTITLED_NAME_COUNT });
}

export function untitledGroupName(channel: Channel, myId: UserId): string {
  return joinMemberNames(otherMemberNames(channel, myId));
}

/** The departed peer of a direct chat whose peer left. */
export function leftPeer(channel: Channel): User | null {
  return channel.type === "direct" && channel.peer_status === "left" ? channel.peer : null;
}

export function peerGoneTextKey(channel: Channel): "common.peerDeleted" | "common.peerLeft" {
  return channel.peer_status === "deleted" ? "common.peerDeleted" : "common.peerLeft";
}

export function channelDisplayName(channel: Channel, myId: UserId): string {
  if (channel.type === "self") return i18n.t("chatArea.me");
  if (channel.type === "direct") {
    const peer = otherMembers(channel, myId)[0];
    return (
      firstPresent(peer?.nickname, peer?.user?.nickname, channel.name, leftPeer(channel)?.nickname) ??
      i18n.t(peerGoneTextKey(channel))
    );
  }
  if (isUntitledGroup(channel)) return untitledGroupName(channel, myId);
  return present(channel.name) ? channel.name : i18n.t("common.noName");
}

/** The storage path of the conversation's picture, or null when it has none. */
export function channelAvatarUrl(channel: Channel, myId: UserId): string | null {
  if (channel.type === "self") {
    const mine = channel.members.find((member) => member.user_id === myId);
    return firstPresent(mine?.avatar_url, mine?.user?.avatar_url);
  }
  if (channel.type === "direct") {
    const peer = otherMembers(channel, myId)[0];
    return firstPresent(peer?.avatar_url, peer?.user?.avatar_url, leftPeer(channel)?.avatar_url);
  }
  return firstPresent(channel.avatar_url);
}

export function channelInitial(channel: Channel, myId: UserId): string {
  return firstGrapheme(channelDisplayName(channel, myId)) || "?";
}

/** The members a group's mosaic shows: the first four besides the user. */
export function mosaicMembers(channel: Channel, myId: UserId): ChannelMember[] {
  return otherMembers(channel, myId).slice(0, 4);
}

/** A member's picture path for the mosaic, or null. */
export function memberAvatarUrl(member: ChannelMember): string | null {
  return firstPresent(member.avatar_url, member.user?.avatar_url);
}

/** A member's initial for the mosaic: of the channel nickname, else the user's, else "?". */
export function memberInitial(member: ChannelMember): string {
  const name = memberName(member);
  return name === null ? "?" : firstGrapheme(name);
}
