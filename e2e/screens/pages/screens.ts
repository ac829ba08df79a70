import type { ComponentType } from "react";

import { AccountDeletionPage } from "./screens/AccountDeletionPage";
import { AttachPreviewScreen } from "./screens/AttachPreviewScreen";
import { AttachmentsScreen } from "./screens/AttachmentsScreen";
import { BoardScreenPage } from "./screens/BoardScreenPage";
import { SafetyDialogsPage } from "./screens/SafetyDialogsPage";
import { CallsScreen } from "./screens/CallsScreen";
import { CallsTabScreen } from "./screens/CallsTabScreen";
import { ChatAreaScreen } from "./screens/ChatAreaScreen";
import { ChatListScreen } from "./screens/ChatListScreen";
import { ChecklistScreen } from "./screens/ChecklistScreen";
import { ChannelListScreen } from "./screens/ChannelListScreen";
import { ChatBackgroundScreen } from "./screens/ChatBackgroundScreen";
import { ChatHeaderScreen } from "./screens/ChatHeaderScreen";
import { ComposerScreen } from "./screens/ComposerScreen";
import { ContactsTabScreen } from "./screens/ContactsTabScreen";
import { CropScreen } from "./screens/CropScreen";
import { DialogsScreen } from "./screens/DialogsScreen";
import { EmptyScreen } from "./screens/EmptyScreen";
import { GalleryScreen } from "./screens/GalleryScreen";
import { IdentityScreen } from "./screens/IdentityScreen";
import { LargeTextScreen } from "./screens/LargeTextScreen";
import { MeetingScreenPage } from "./screens/MeetingScreenPage";
import { MessageActionsScreen } from "./screens/MessageActionsScreen";
import { MessageRowsScreen } from "./screens/MessageRowsScreen";
import { OwnMediaScreen } from "./screens/OwnMediaScreen";
import { OpenChatDialogsScreen } from "./screens/OpenChatDialogsScreen";
import { OpenChatRoomPage } from "./screens/OpenChatRoomPage";
import { OpenChatTabScreen } from "./screens/OpenChatTabScreen";
import { PickersScreen } from "./screens/PickersScreen";
import { PollScreen } from "./screens/PollScreen";
import { ProfileScreen } from "./screens/ProfileScreen";
import { PublicChannelsScreen } from "./screens/PublicChannelsScreen";
import { ReactionsScreen } from "./screens/ReactionsScreen";
import { PullToRefreshScreen } from "./screens/PullToRefreshScreen";
import { UpdatePromptsScreen } from "./screens/UpdatePromptsScreen";
import { ToastsScreen } from "./screens/ToastsScreen";
import { RootLayoutScreen } from "./screens/RootLayoutScreen";
import { RtcVideoScreen } from "./screens/RtcVideoScreen";
import { StarredScreen } from "./screens/StarredScreen";
import { StickersScreen } from "./screens/StickersScreen";
import { SelectionScreen } from "./screens/SelectionScreen";
import { SettingsPanelScreen } from "./screens/SettingsPanelScreen";
import { SidebarFrameScreen } from "./screens/SidebarFrameScreen";
import { ScheduleScreen } from "./screens/ScheduleScreen";
import { VirtualListScreen } from "./screens/VirtualListScreen";
import { WorkspaceSettingsScreen } from "./screens/WorkspaceSettingsScreen";

/** The screens a test can open, by the name it passes in ?screen=. */
export const SCREENS: Record<string, ComponentType> = {
  empty: EmptyScreen,
  accountDeletion: AccountDeletionPage,
  workspaceSettings: WorkspaceSettingsScreen,
  settingsPanel: SettingsPanelScreen,
  dialogs: DialogsScreen,
  pullToRefresh: PullToRefreshScreen,
  crop: CropScreen,
  profile: ProfileScreen,
  chatBackground: ChatBackgroundScreen,
  identity: IdentityScreen,
  updatePrompts: UpdatePromptsScreen,
  toasts: ToastsScreen,
  rootLayout: RootLayoutScreen,
  rtcVideo: RtcVideoScreen,
  calls: CallsScreen,
  meeting: MeetingScreenPage,
  channelList: ChannelListScreen,
  contactsTab: ContactsTabScreen,
  virtualList: VirtualListScreen,
  messageRows: MessageRowsScreen,
  ownMedia: OwnMediaScreen,
  largeText: LargeTextScreen,
  attachPreview: AttachPreviewScreen,
  chatArea: ChatAreaScreen,
  composer: ComposerScreen,
  starred: StarredScreen,
  selection: SelectionScreen,
  schedule: ScheduleScreen,
  chatHeader: ChatHeaderScreen,
  messageActions: MessageActionsScreen,
  gallery: GalleryScreen,
  checklist: ChecklistScreen,
  poll: PollScreen,
  stickers: StickersScreen,
  attachments: AttachmentsScreen,
  reactions: ReactionsScreen,
  callsTab: CallsTabScreen,
  pickers: PickersScreen,
  publicChannels: PublicChannelsScreen,
  sidebarFrame: SidebarFrameScreen,
  chatList: ChatListScreen,
  openChatDialogs: OpenChatDialogsScreen,
  openChatRoom: OpenChatRoomPage,
  openChatTab: OpenChatTabScreen,
  boardScreen: BoardScreenPage,
  safetyDialogs: SafetyDialogsPage,
};
