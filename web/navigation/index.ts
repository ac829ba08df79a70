// The sidebar: tab bar and chat list. (First stub: the sidebar work replaces this file.)
export { Sidebar } from "./Sidebar";
export type { SidebarProps } from "./Sidebar";
