// What a message carries besides its text: polls, checklists, attachments
// and voice clips, stickers, reactions, call and meeting records, links.
export { AlbumGrid } from "./AlbumGrid";
export { AttachmentView } from "./AttachmentView";
export {
  extensionColour,
  extensionLabel,
  fileIconText,
  formatAttachmentSize,
  formatAudioTime,
  NEUTRAL_ICON_COLOUR,
} from "./attachmentFormat";
export { AudioBubble } from "./AudioBubble";
export { CallBubble } from "./CallBubble";
export { ChecklistBubble } from "./ChecklistBubble";
export { ContentEditors } from "./ContentEditors";
export { createContentRowCallbacks, type ContentRowCallbacks } from "./contentRowCallbacks";
export { editListedMessage, type ContentActionsDeps } from "./contentActions";
export { hasLink, LinkifiedText, URL_PATTERN } from "./LinkifiedText";
export { linkImageAttachment, type LinkImageAttachment } from "./linkImageAttachment";
export { isWebAddress, onMessageLinkClick, useMessageLinkClick } from "./messageLinks";
export { LinkPreviewCard } from "./LinkPreviewCard";
export { LoadingImage, type LoadingImageProps } from "./LoadingImage";
export { mediaUrlWithAuth } from "./mediaUrl";
export { MeetingBubble } from "./MeetingBubble";
export { PollBubble } from "./PollBubble";
export { StickerMessage } from "./StickerMessage";
export { StickerPicker } from "./StickerPicker";
export { sendSticker } from "./stickerSend";
export {
  formatCallLogDuration,
  isCallOrMeetingMessage,
  parseCallInfo,
  parseLinkPreview,
  parseMeetingInfo,
} from "./systemMessages";
export type { CallInfo, LinkPreview, MeetingInfo } from "./systemMessages";
export { QUICK_REACTIONS, REACTION_ASSETS } from "./reactionAssets";
export { ReactionChip } from "./ReactionChip";
export { ReactionEmoji } from "./ReactionEmoji";
export { ReactionPicker } from "./ReactionPicker";
export { consumeSentReaction, markReactionSent } from "./sentReaction";
