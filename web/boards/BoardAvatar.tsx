// A round picture of a board author: the avatar's thumbnail at three times
// the drawn size, else the first character of the name on the primary colour.
import { firstGrapheme } from "../widgets/channelDisplayName";
import { boardThumbnailUrl } from "./boardDisplay";

export interface BoardAvatarProps {
  url: string | null | undefined;
  name: string;
  size: number;
}

export function BoardAvatar({ url, name, size }: BoardAvatarProps) {
  const box = { width: size, height: size, minWidth: size, borderRadius: "50%" } as const;
  if (url != null && url !== "") {
    return (
      <img
        className="board-avatar"
        src={boardThumbnailUrl(url, size * 3)}
        alt=""
        style={{ ...box, objectFit: "cover" }}
      />
    );
  }
  return (
    <span
      className="board-avatar board-avatar-initial"
      aria-hidden="true"
      style={{
        ...box,
        display: "inline-flex",
        alignItems: "center",
        justifyContent: "center",
        background: "var(--color-primary)",
        color: "var(--color-on-primary, #fff)",
        fontSize: Math.round(size * 0.45),
      }}
    >
      {firstGrapheme(name) || "?"}
    </span>
  );
}
