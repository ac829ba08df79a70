// The signed-in user's picture in the sidebar (space button, space drawer,
// settings card): the stored photo's thumbnail at the size asked for, else
// the nickname's first character ("?" without a nickname).
import { StorageClient } from "../server/storage";
import type { User } from "../server/records";
import { firstGrapheme } from "../widgets/channelDisplayName";

export interface OwnAvatarProps {
  user: User;
  /** The thumbnail's size in px at the storage server. */
  thumbnailPx: number;
}

export function OwnAvatar({ user, thumbnailPx }: OwnAvatarProps) {
  const path = user.avatar_url ?? "";
  if (path !== "") {
    return (
      <img
        className="avatar-img"
        src={StorageClient.client().getThumbnailUrl(path, thumbnailPx)}
        alt=""
        draggable={false}
      />
    );
  }
  return <>{firstGrapheme(user.nickname.trim()) || "?"}</>;
}
