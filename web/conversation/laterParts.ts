// Screens that other areas of the program provide and that the conversation
// opens: while an area's entry here is null, whatever would open it is not
// offered. One record, so that each area plugs in at one place when it lands.
import type { ComponentType } from "react";

import { ChannelBoardScreen } from "../boards";
import { MediaBrowser } from "../media";
import { InviteMembersScreen, UserProfile } from "../navigation";
import { ReportModal } from "../settings";
import type { Channel, User } from "../server/records";

export interface ChannelScreenProps {
  channel: Channel;
  onClose: () => void;
}

export interface ProfileProps {
  user: User;
  onClose: () => void;
  /** The conversation whose media the profile shows. */
  channelId?: string;
  isBot?: boolean;
  onBlocked?: () => void;
  onStartCall?: (userId: string, kind: "audio" | "video", user: User) => void;
  reportModal?: ComponentType<ReportProps> | null;
  mediaBrowser?: ComponentType<{ channelId: string }> | null;
}

export interface ReportProps {
  targetType: "message" | "user";
  targetId: string;
  onClose: () => void;
}

export interface LaterParts {
  BoardScreen: ComponentType<ChannelScreenProps> | null;
  UserProfile: ComponentType<ProfileProps> | null;
  InviteMembersModal: ComponentType<ChannelScreenProps> | null;
  MediaBrowser: ComponentType<{ channelId: string }> | null;
  ReportModal: ComponentType<ReportProps> | null;
}

const parts: LaterParts = {
  BoardScreen: ChannelBoardScreen,
  UserProfile,
  InviteMembersModal: InviteMembersScreen,
  MediaBrowser,
  ReportModal: ReportModal,
};

/** The component an area supplied, or null while it has not. */
export function laterPart<K extends keyof LaterParts>(name: K): LaterParts[K] {
  return parts[name];
}
