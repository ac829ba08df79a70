// Screens that other areas of the program provide and that the conversation
// opens: while an area's entry here is null, whatever would open it is not
// offered. One record, so that each area plugs in at one place when it lands.
import type { ComponentType } from "react";

import { MediaBrowser } from "../media";
import { InviteMembersScreen, UserProfile } from "../navigation";
import type { Channel, User } from "../server/records";
import { lazyScreen } from "../widgets/lazyScreen";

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

// Made on first use, not while the modules load: some of these areas reach
// the conversation again. The board and the report dialog load their code
// when first opened.
let parts: LaterParts | null = null;

function laterParts(): LaterParts {
  parts ??= {
    BoardScreen: lazyScreen<ChannelScreenProps>(() => import("../boards").then((module) => module.ChannelBoardScreen)),
    UserProfile,
    InviteMembersModal: InviteMembersScreen,
    MediaBrowser,
    ReportModal: lazyScreen<ReportProps>(() => import("../settings").then((module) => module.ReportModal)),
  };
  return parts;
}

/** The component an area supplied, or null while it has not. */
export function laterPart<K extends keyof LaterParts>(name: K): LaterParts[K] {
  return laterParts()[name];
}
