// A person's round picture in the contact lists: the storage server's
// thumbnail of their photo, else the first character of their nickname.
import { useApp } from "../app";
import type { User } from "../server/records";
import "../styles/identity.css";

const AVATAR_THUMBNAIL_PX = 80;

export function ContactAvatar({ user, className }: { user: User; className?: string }) {
  const { storage } = useApp().services;
  const classes = className === undefined ? "channel-avatar" : `channel-avatar ${className}`;
  if (user.avatar_url !== null && user.avatar_url !== "") {
    return (
      <div className={classes}>
        <img
          className="avatar-img"
          src={storage.getThumbnailUrl(user.avatar_url, AVATAR_THUMBNAIL_PX)}
          alt=""
          draggable={false}
        />
      </div>
    );
  }
  // By code point, so that a name starting with an emoji shows all of it.
  return <div className={classes}>{[...user.nickname][0] ?? "?"}</div>;
}
