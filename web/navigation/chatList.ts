// What the chats tab shows of the channel list: which conversations and in
// which order, and the one-line preview of a conversation's last message.
import { i18n } from "../appearance/i18n";
import { normalizeCallRecord, type Channel, type Message } from "../server/records";
import { channelDisplayName, isUntitledGroup, otherMemberNames } from "../widgets/channelDisplayName";
import { lineText } from "../widgets/textCut";

export function isPinned(channel: Channel): boolean {
  return channel.my_settings.pinned_at !== null;
}

/** The user's own member entry mutes the conversation. */
export function isMuted(channel: Channel, myId: string | null | undefined): boolean {
  return channel.members.some((member) => member.user_id === myId && member.notification === "none");
}

export function typingHidden(channel: Channel): boolean {
  return channel.type !== "self" && !channel.my_settings.show_typing_indicator;
}

export function isBotChannel(channel: Channel): boolean {
  return channel.settings.bot === true;
}

/**
 * Whether the search text finds the conversation: its display name holds
 * the text, or, for a group without a name, one of the other members'
 * names does. Case does not count.
 */
export function channelMatchesSearch(channel: Channel, query: string, myId: string): boolean {
  const wanted = query.toLowerCase();
  if (channelDisplayName(channel, myId).toLowerCase().includes(wanted)) return true;
  return (
    isUntitledGroup(channel) && otherMemberNames(channel, myId).some((name) => name.toLowerCase().includes(wanted))
  );
}

/**
 * The conversations of the chats tab: every one but the public channels
 * (they have a tab of their own), pinned ones first, the incoming order
 * (newest activity first) kept within each group; the pin time does not
 * order the pinned ones. A search text that is not blank keeps only the
 * conversations it finds, matched as typed (untrimmed).
 */
export function orderedChatChannels(channels: readonly Channel[], searchText = "", myId = ""): Channel[] {
  const searching = searchText.trim() !== "";
  const listed = channels.filter(
    (channel) => channel.type !== "public" && (!searching || channelMatchesSearch(channel, searchText, myId)),
  );
  return [...listed.filter(isPinned), ...listed.filter((channel) => !isPinned(channel))];
}

/** Which first-steps block fits an empty-looking list, if any. */
export type FirstStepsKind = "start" | "workspace";

/**
 * A new user's list holds only conversations that came by themselves: the
 * notes to self and bots (and, in a workspace, its public channels). Then
 * the personal space suggests how to start, a workspace how to invite.
 */
export function firstStepsKind(channels: readonly Channel[], personal: boolean): FirstStepsKind | null {
  const cameByThemselves = (channel: Channel) =>
    channel.type === "self" || isBotChannel(channel) || (!personal && channel.type === "public");
  if (!channels.every(cameByThemselves)) return null;
  return personal ? "start" : "workspace";
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** A call record's line: its kind and length when it was connected, else how it ended. */
export function callSummaryPreview(message: Message): string {
  if (message.metadata?.system_type !== "call") return lineText(message.content);
  const record = normalizeCallRecord(message.metadata);
  const type = i18n.t(record?.call_type === "video" ? "common.videoCall" : "common.voiceCall");
  const duration = record?.duration ?? 0;
  if (record?.connected === true && duration > 0) {
    const minutes = Math.floor(duration / 60);
    const seconds = Math.floor(duration % 60);
    const length =
      minutes > 0
        ? i18n.t("sidebar.durationMinSec", { minutes, seconds: twoDigits(seconds) })
        : i18n.t("sidebar.durationSec", { seconds });
    return i18n.t("sidebar.callPreview", { type, duration: length });
  }
  switch (record?.reason) {
    case "cancelled":
      return i18n.t("sidebar.cancelledCall", { type });
    case "declined":
      return i18n.t("sidebar.declinedCall", { type });
    default:
      return i18n.t("sidebar.missedCall", { type });
  }
}

const MEDIA_PREVIEW_KEYS: Record<string, string> = {
  image: "sidebar.previewPhoto",
  album: "sidebar.previewPhoto",
  video: "sidebar.previewVideo",
  file: "sidebar.previewFile",
  audio: "sidebar.previewAudio",
};

/**
 * The last message in one line of the current language; empty without a
 * message. A long text gives its beginning: the row shows one line of it.
 */
export function lastMessagePreview(message: Message | null): string {
  if (message === null) return "";
  if (message.type === "e2e") return i18n.t("common.secretChat");
  if (message.type === "system") return callSummaryPreview(message);
  const key = MEDIA_PREVIEW_KEYS[message.type];
  return key === undefined ? lineText(message.content) : i18n.t(key);
}
