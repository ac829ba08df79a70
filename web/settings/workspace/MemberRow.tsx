// One member in a workspace's management dialog.
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import type { TenantMember } from "../../server/records";
import { firstGrapheme } from "../../widgets/channelDisplayName";
import { roleTextKey } from "./workspaceRules";

const AVATAR_THUMBNAIL_PX = 64;

export interface MemberRowProps {
  member: TenantMember;
  /** The signed-in user's own row. */
  own: boolean;
  /** Given when the user may remove this member. */
  onRemove?: () => void;
}

export function MemberRow({ member, own, onRemove }: MemberRowProps) {
  const { t } = useTranslation();
  const { storage } = useApp().services;
  const nickname = member.user?.nickname.trim() ?? "";
  const avatarPath = member.user?.avatar_url ?? "";
  const email = member.user?.email ?? "";
  return (
    <div className="ws-member-row">
      <div className="ws-member-avatar">
        {avatarPath !== "" ? (
          <img src={storage.getThumbnailUrl(avatarPath, AVATAR_THUMBNAIL_PX)} alt="" draggable={false} />
        ) : (
          firstGrapheme(nickname) || "?"
        )}
      </div>
      <div className="ws-member-text">
        <div className="ws-member-name">
          {nickname || t("common.unknownUser")}
          {own && ` (${t("chatArea.me")})`}
        </div>
        <div className="ws-member-meta">
          {t(roleTextKey(member.role))}
          {email !== "" && ` · ${email}`}
        </div>
      </div>
      {onRemove !== undefined && (
        <button type="button" className="ws-member-remove" title={t("chatArea.kickMember")} onClick={onRemove}>
          ×
        </button>
      )}
    </div>
  );
}
