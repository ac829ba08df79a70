// A member's or a room's round picture in every open-chat screen: the
// storage thumbnail of its photo, else the name's first character.
import clsx from "clsx";
import { useApp } from "../app";
import "./openChatShared.css";

const THUMBNAIL_PX = 120;
const INITIAL_SCALE = 0.42;

export interface OpenChatAvatarProps {
  url?: string | null;
  name: string;
  size?: number;
  onClick?: () => void;
}

/** By code point, so that a name starting with an emoji shows all of it. */
export function avatarInitial(name: string): string {
  return ([...name.trim()][0] ?? "?").toUpperCase();
}

export function OpenChatAvatar({ url, name, size = 44, onClick }: OpenChatAvatarProps) {
  const { storage } = useApp().services;
  const hasPhoto = url !== undefined && url !== null && url !== "";
  return (
    <div
      className={clsx("oc-avatar", onClick !== undefined && "clickable")}
      style={{ width: size, height: size, fontSize: Math.round(size * INITIAL_SCALE) }}
      onClick={onClick}
    >
      {hasPhoto ? (
        <img src={storage.getThumbnailUrl(url, THUMBNAIL_PX)} alt="" draggable={false} />
      ) : (
        avatarInitial(name)
      )}
    </div>
  );
}
