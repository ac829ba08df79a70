export { CreateRoomDialog } from "./CreateRoomDialog";
export { JoinRoomDialog } from "./JoinRoomDialog";
export { MemberSheet } from "./MemberSheet";
export { OpenChatSettingsDialog } from "./OpenChatSettingsDialog";
export { PollComposerDialog } from "./PollComposerDialog";
export { ReportReasonDialog } from "./ReportReasonDialog";
export { RoomInfoDialog, type RoomInfoPage } from "./RoomInfoDialog";
