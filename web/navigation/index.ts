// The sidebar: tab bar and chat list.
export { Sidebar } from "./Sidebar";
export type { SidebarProps } from "./Sidebar";
export type { MeetingJoinRequest } from "./CallsTab";
