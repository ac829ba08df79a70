// The people the user blocked, with unblocking.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { normalizeBlockedUser, type BlockedUser } from "../../server/records";
import { firstGrapheme } from "../../widgets/channelDisplayName";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import { SafetyDialog } from "./SafetyDialog";

export interface BlockedUsersModalProps {
  onClose: () => void;
  onChanged: () => void;
  tenantId: string;
  isWorkspace: boolean;
}

/** Twice the 36 px circle, for sharp pictures on dense screens. */
const AVATAR_THUMBNAIL_PX = 72;

function readBlockedUsers(answer: { blocked_users?: unknown }): BlockedUser[] {
  const raw = Array.isArray(answer.blocked_users) ? answer.blocked_users : [];
  return raw.map(normalizeBlockedUser).filter((entry): entry is BlockedUser => entry !== null);
}

function BlockedAvatar({ person }: { person: BlockedUser }) {
  const { services } = useApp();
  // A stored avatar is a storage path: it loads only through the storage
  // server's signed thumbnail address, like every other avatar.
  const path = person.avatar_url ?? "";
  return (
    <span className="blocked-users-avatar">
      {path === "" ? (
        firstGrapheme(person.nickname) || "?"
      ) : (
        <img src={services.storage.getThumbnailUrl(path, AVATAR_THUMBNAIL_PX)} alt="" draggable={false} />
      )}
    </span>
  );
}

export function BlockedUsersModal({ onClose, onChanged, tenantId, isWorkspace }: BlockedUsersModalProps) {
  const { t } = useTranslation();
  const app = useApp();
  const realtime = app.services.realtime;
  const [people, setPeople] = useState<BlockedUser[]>([]);
  // Until the first answer (or failure) the list is still loading.
  const [loaded, setLoaded] = useState(false);
  const [asking, setAsking] = useState<BlockedUser | null>(null);

  // A reload after an unblock asks again by bumping this.
  const [generation, setGeneration] = useState(0);

  useEffect(() => {
    let current = true;
    realtime
      .rpc("getBlockedUsers", { tenant_id: tenantId })
      .then((answer) => {
        if (current) setPeople(readBlockedUsers(answer));
      })
      .catch((error: unknown) => {
        // The list stays as it was.
        console.error("Failed to load the blocked users:", error);
      })
      .finally(() => {
        if (current) setLoaded(true);
      });
    return () => {
      current = false;
    };
  }, [realtime, tenantId, generation]);

  const unblock = async (person: BlockedUser) => {
    try {
      await realtime.rpc("unblockUser", { user_id: person.user_id });
    } catch (error) {
      console.error("Failed to unblock:", error);
      return;
    }
    onChanged();
    setGeneration((count) => count + 1);
  };

  return (
    <SafetyDialog
      className="blocked-users-modal"
      title={t("blockedUsers.title")}
      onClose={onClose}
      footer={
        <button type="button" className="modal-btn cancel" onClick={onClose}>
          {t("common.close")}
        </button>
      }
    >
      <p className="safety-note">{t(isWorkspace ? "blockedUsers.scopeNoteWorkspace" : "blockedUsers.scopeNote")}</p>
      {!loaded ? (
        <div className="modal-empty">{t("common.loading")}</div>
      ) : people.length === 0 ? (
        <div className="modal-empty">{t("blockedUsers.empty")}</div>
      ) : (
        <div className="blocked-users-list">
          {people.map((person) => (
            <div key={person.user_id} className="blocked-users-row" data-user-id={person.user_id}>
              <BlockedAvatar person={person} />
              <span className="blocked-users-name">{person.nickname}</span>
              <button
                type="button"
                className="modal-btn cancel blocked-users-unblock"
                onClick={() => setAsking(person)}
              >
                {t("blockedUsers.unblock")}
              </button>
            </div>
          ))}
        </div>
      )}
      {asking !== null && (
        <ConfirmModal
          message={t("blockedUsers.unblockConfirm", { name: asking.nickname })}
          confirmLabel={t("blockedUsers.unblock")}
          onConfirm={() => void unblock(asking)}
          onClose={() => setAsking(null)}
        />
      )}
    </SafetyDialog>
  );
}
