// A round picture of a person in the call screen: their photo's thumbnail,
// else the upper-case first letter of their name.
import type { CSSProperties } from "react";

import { useApp } from "../app";
import { CALL_SCREEN_STYLES } from "./callScreenStyles";
import { nameInitial } from "./callStatus";

export function CallAvatar({
  avatarUrl,
  name,
  style,
  thumbnailPx,
}: {
  avatarUrl: string | null | undefined;
  name: string;
  style: CSSProperties;
  thumbnailPx: number;
}) {
  const { storage } = useApp().services;
  return (
    <div data-part="avatar" style={style}>
      {avatarUrl !== null && avatarUrl !== undefined && avatarUrl !== "" ? (
        <img
          src={storage.getThumbnailUrl(avatarUrl, thumbnailPx)}
          alt=""
          draggable={false}
          style={CALL_SCREEN_STYLES.avatarImage}
        />
      ) : (
        nameInitial(name)
      )}
    </div>
  );
}
