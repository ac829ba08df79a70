// Account: phone verification, blocked people and deleting the account.
// The phone dialog closes itself once the server reports a new
// verification, so the user is not left looking at a finished task.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { PERSONAL_TENANT_ID } from "../../app";
import type { User } from "../../server/records";
import { BlockedUsersModal } from "../safety/BlockedUsersModal";
import { DeleteAccountDialog } from "../safety/DeleteAccountDialog";
import { PhoneVerifyModal } from "../safety/PhoneVerifyModal";
import { ActionRow } from "./SettingRows";

type AccountDialog = "phone" | "blocked" | "delete" | null;

export interface AccountCategoryProps {
  user: User;
  tenantId: string;
  onChannelsChanged: () => void;
}

export function AccountCategory({ user, tenantId, onChannelsChanged }: AccountCategoryProps) {
  const { t } = useTranslation();
  const [dialog, setDialog] = useState<AccountDialog>(null);
  const verifiedAt = user.phone_verified_at;
  const verifiedWhenOpened = useRef<string | null>(verifiedAt);

  useEffect(() => {
    if (dialog === "phone" && verifiedAt !== null && verifiedAt !== verifiedWhenOpened.current) setDialog(null);
  }, [dialog, verifiedAt]);

  const openPhone = () => {
    verifiedWhenOpened.current = verifiedAt;
    setDialog("phone");
  };

  return (
    <div className="settings-section">
      <ActionRow
        label={t("phoneGate.title")}
        detail={
          verifiedAt !== null ? user.phone_number : <span className="settings-dev-desc">{t("phoneGate.notYet")}</span>
        }
        onClick={openPhone}
      />
      <ActionRow label={t("profile.blockedList")} onClick={() => setDialog("blocked")} />
      <ActionRow label={t("sidebar.deleteAccount")} danger onClick={() => setDialog("delete")} />

      {dialog === "phone" && <PhoneVerifyModal changing={verifiedAt !== null} onClose={() => setDialog(null)} />}
      {dialog === "blocked" && (
        <BlockedUsersModal
          tenantId={tenantId}
          isWorkspace={tenantId !== PERSONAL_TENANT_ID}
          onChanged={onChannelsChanged}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "delete" && <DeleteAccountDialog onClose={() => setDialog(null)} />}
    </div>
  );
}
