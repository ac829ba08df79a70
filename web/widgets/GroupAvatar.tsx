// The picture of a group without a photo of its own: the first four other
// members' pictures (or initials) as one mosaic.
import type { ReactNode } from "react";

import "../styles/identity.css";
import type { Channel, ChannelMember } from "../server/records";
import { StorageClient } from "../server/storage";
import { memberAvatarUrl, memberInitial, mosaicMembers } from "./channelDisplayName";

const CELL_THUMBNAIL_PX = 48;

export interface GroupAvatarProps {
  channel: Channel;
  currentUserId: string | null | undefined;
}

/** One member's round cell of the mosaic. */
export function groupAvatarCell(member: ChannelMember, index: number): ReactNode {
  const path = memberAvatarUrl(member);
  return (
    <div className="group-avatar-cell" key={`${index}:${member.user_id}`}>
      {path === null ? (
        <span className="group-avatar-cell-initial">{memberInitial(member)}</span>
      ) : (
        <img
          className="group-avatar-cell-img"
          src={StorageClient.client().getThumbnailUrl(path, CELL_THUMBNAIL_PX)}
          alt=""
          draggable={false}
        />
      )}
    </div>
  );
}

export function GroupAvatar({ channel, currentUserId }: GroupAvatarProps) {
  const members = mosaicMembers(channel, currentUserId);
  if (members.length === 0) return <span className="group-avatar-fallback">👥</span>;
  if (members.length === 1) return <div className="group-avatar-single">{groupAvatarCell(members[0], 0)}</div>;
  // Row by row; with two or three members the remaining places stay empty.
  return <div className="group-avatar-grid">{members.map(groupAvatarCell)}</div>;
}
