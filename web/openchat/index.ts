export { openChatSeams } from "./openChatSeams";
export { OpenChatSidebar, type OpenChatModalRequest, type OpenChatSidebarProps } from "./OpenChatSidebar";
export { OpenChatPane } from "./OpenChatPane";
export { openChatStore, readOpenChatNewFlag, useOpenChatStore, getOpenChatState } from "./store";
export type { OpenChatRoomController, OpenChatSelection, OpenChatState } from "./types";
