// The controller of one open room or DM on screen.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the controller's owner */
import type { OpenChatRoomController } from "./types";

export function useOpenChatRoom(_roomId: string, _isDM: boolean): OpenChatRoomController | null {
  return null;
}
