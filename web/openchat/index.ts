import { lazyScreen } from "../widgets/lazyScreen";
import type { OpenChatPaneProps } from "./OpenChatPane";
import type { OpenChatSidebarProps } from "./OpenChatSidebar";
export { openChatSeams } from "./openChatSeams";
export type { OpenChatModalRequest, OpenChatSidebarProps } from "./OpenChatSidebar";

// The tab's list and the room pane load when the open-chat tab is first shown.
export const OpenChatSidebar = lazyScreen<OpenChatSidebarProps>(() =>
  import("./OpenChatSidebar").then((module) => module.OpenChatSidebar),
);
export const OpenChatPane = lazyScreen<OpenChatPaneProps>(() =>
  import("./OpenChatPane").then((module) => module.OpenChatPane),
);
export { openChatStore, readOpenChatNewFlag, useOpenChatStore, getOpenChatState } from "./store";
export type { OpenChatRoomController, OpenChatSelection, OpenChatState } from "./types";
