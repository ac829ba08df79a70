// What a push makes the user notice, decided from the push and the state
// of the root alone, so that every rule reads as one row of a table. The
// caller plays the sound and turns the item into a toast or notification.
import type { Channel, User } from "../../server/records";

/** Where a click on the notification takes the user. */
export type OpenTarget =
  | { kind: "channel"; channelId: string; /** Switch to this workspace first. */ workspaceId?: string }
  | { kind: "openChatRoom"; roomId: string }
  | { kind: "openChatRequests" };

export interface NoticeItem {
  id: string;
  title: string;
  body?: string;
  open?: OpenTarget;
}

export interface PushDecision {
  /** Play the "received" sound. */
  sound: boolean;
  item?: NoticeItem;
  /** Show the item as a toast without trying the desktop first. */
  inApp?: boolean;
}

/** The root's state as a push finds it. */
export interface NotifySituation {
  user: User | null;
  channels: readonly Channel[];
  currentWorkspaceId: string;
  /** The channel open on screen (`effectiveOpenChannelId`). */
  openChannelId: string | null;
  /** The open-chat room on screen (`effectiveOpenChatRoomId`). */
  openChatRoomId: string | null;
  /** The window is in front (asked once per push). */
  active: boolean;
}

export const NOTHING: PushDecision = { sound: false };

/** The first text that is not empty, else the fallback. */
export function firstText(fallback: string, ...texts: (string | null | undefined)[]): string {
  return texts.find((text) => text !== undefined && text !== null && text !== "") ?? fallback;
}
