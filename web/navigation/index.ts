// The sidebar and what opens from it: tabs, people pickers, profiles.
export { Sidebar } from "./Sidebar";
export type { SidebarProps } from "./Sidebar";
export type { MeetingJoinRequest } from "./CallsTab";
export type { NewConversationMode } from "./SidebarHeader";
export { CreateChannelModal, MEETING_MAX_PARTICIPANTS } from "./CreateChannelModal";
export type { CreateChannelModalProps } from "./CreateChannelModal";
export { InviteMembersModal } from "./InviteMembersModal";
export { InviteMembersScreen } from "./InviteMembersScreen";
export { MemberPicker } from "./MemberPicker";
export { useContactCandidates } from "./useContactCandidates";
export { UserProfile } from "./UserProfile";
export type { CallKind, UserProfileProps } from "./UserProfile";
export { personOfMember } from "./profilePerson";
export { ChannelFullNotice } from "./ChannelFullNotice";
export { channelFullInfo, type ChannelFullInfo } from "./channelFull";
export { lastMessagePreview, callSummaryPreview } from "./chatList";
