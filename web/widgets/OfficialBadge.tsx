// The badge next to the names of official users, system accounts and bots.
import clsx from "clsx";
import { useTranslation } from "react-i18next";

import "../styles/identity.css";
import { OFFICIAL_BADGE_IMAGE } from "./officialBadgeImage";

export interface OfficialBadgeProps {
  size?: number;
  className?: string;
}

/** Edge and left margin in px: the picture has room for its shadow, so it is a little larger than `size`. */
export function officialBadgeBox(size: number): { edge: number; marginLeft: number } {
  return { edge: Math.round(size * 1.16), marginLeft: Math.max(2, Math.round(4 - size * 0.08)) };
}

export function OfficialBadge({ size = 16, className }: OfficialBadgeProps) {
  const { t } = useTranslation();
  const { edge, marginLeft } = officialBadgeBox(size);
  const label = t("profile.officialAccount");
  return (
    <img
      className={clsx("official-badge", className)}
      src={OFFICIAL_BADGE_IMAGE}
      alt={label}
      title={label}
      draggable={false}
      style={{ width: edge, height: edge, marginLeft }}
    />
  );
}
