// Add a friend or invite a teammate: the invite link, or a lookup by exact username.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import { copyTextToClipboard } from "../conversation";
import type { User } from "../server/records";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { useEscapeClose } from "../widgets/escapeStack";
import "../styles/dialogs.css";
import "./AddContactDialog.css";
import { addOrInviteUser } from "./addContact";
import { ContactAvatar } from "./ContactAvatar";
import type { InviteLinkState } from "./useInviteLink";
import { useTimedFlag } from "./useTimedFlag";
import { useUsernameLookup } from "./useUsernameLookup";

export { alreadyAddedSnapshot } from "./addContact";

const ID_COPIED_MS = 2000;

export interface AddContactDialogProps {
  currentUser: User;
  currentTenantId: string;
  personal: boolean;
  /** Ids already added when the dialog opened (grows with each add). */
  alreadyAdded: ReadonlySet<string>;
  inviteLink: InviteLinkState;
  /** A person was added or invited: the contact list reloads. */
  onAdded: () => void;
  onClose: () => void;
}

export function AddContactDialog({
  currentUser,
  currentTenantId,
  personal,
  alreadyAdded,
  inviteLink,
  onAdded,
  onClose,
}: AddContactDialogProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [text, setText] = useState("");
  const lookup = useUsernameLookup();
  const [added, setAdded] = useState<ReadonlySet<string>>(alreadyAdded);
  const [addingId, setAddingId] = useState<string | null>(null);
  const [idCopied, flashIdCopied] = useTimedFlag(ID_COPIED_MS);
  const [confirmingRegenerate, setConfirmingRegenerate] = useState(false);
  useEscapeClose(onClose);

  const changeText = (next: string) => {
    setText(next);
    lookup.change(next);
  };

  const addOrInvite = async (userId: string) => {
    setAddingId(userId);
    const done = await addOrInviteUser({
      personal,
      currentTenantId,
      userId,
      rpc: (method, params) => realtime.rpc(method, params),
    });
    if (done) {
      setAdded((previous) => new Set(previous).add(userId));
      onAdded();
    }
    setAddingId(null);
  };

  const copyMyId = () => {
    if (currentUser.username === "") return;
    copyTextToClipboard(currentUser.username);
    flashIdCopied();
  };

  const results = lookup.results.filter((user) => user.id !== currentUser.id);
  const inviteLabel = inviteLink.copied
    ? t("sidebar.inviteLinkCopied")
    : inviteLink.busy
      ? t("sidebar.generatingLink")
      : t("sidebar.copyInviteLink");

  return (
    <>
      <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
        <div className="modal-content add-contact-dialog" role="dialog" aria-modal="true">
          <div className="modal-header">
            <h3>{t(personal ? "sidebar.addContact" : "sidebar.inviteTeammates")}</h3>
            <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
              ×
            </button>
          </div>
          <div className="modal-body">
            <button
              type="button"
              className="modal-btn primary add-contact-invite-btn"
              disabled={inviteLink.busy}
              onClick={inviteLink.copy}
            >
              {inviteLabel}
            </button>
            <p className={inviteLink.regenerated ? "add-contact-invite-desc notice" : "add-contact-invite-desc"}>
              {inviteLink.regenerated
                ? t("sidebar.inviteLinkRegenerated")
                : t(personal ? "contacts.inviteLinkDescription" : "contacts.workspaceInviteLinkDescription")}
            </p>
            <hr className="add-contact-divider" />
            <div className="add-contact-id-label">{t("contacts.knowIdSection")}</div>
            <input
              className="modal-input"
              type="text"
              value={text}
              placeholder={t("sidebar.enterExactUsername")}
              aria-label={t("sidebar.enterExactUsername")}
              autoFocus
              onChange={(event) => changeText(event.target.value)}
            />
            <div className="modal-list add-contact-results">
              {lookup.running ? (
                <div className="add-contact-status">{t("sidebar.searching")}</div>
              ) : text.trim() !== "" && results.length === 0 ? (
                <div className="add-contact-status">
                  {t("sidebar.noSearchResults")}
                  <br />
                  {t("contacts.searchNoResultHint")}
                </div>
              ) : (
                results.map((user) => (
                  <div key={user.id} className="invite-row" data-user-id={user.id}>
                    <ContactAvatar user={user} className="invite-row-avatar" />
                    <span className="invite-row-name">
                      <span className="invite-row-nickname">
                        {user.nickname !== "" ? user.nickname : t("sidebar.unknown")}
                      </span>
                      {user.username !== "" && <span className="invite-row-username">@{user.username}</span>}
                    </span>
                    {added.has(user.id) ? (
                      <span className="friend-badge">{t(personal ? "common.contacts" : "sidebar.tabTeammates")}</span>
                    ) : (
                      <button
                        type="button"
                        className="invite-btn"
                        disabled={addingId !== null}
                        onClick={() => void addOrInvite(user.id)}
                      >
                        {addingId === user.id ? "..." : t(personal ? "common.add" : "common.invite")}
                      </button>
                    )}
                  </div>
                ))
              )}
            </div>
            <div className="add-contact-bottom">
              <button type="button" className="add-contact-my-id" onClick={copyMyId}>
                {idCopied ? (
                  t("contacts.idCopied")
                ) : (
                  <>
                    {t("contacts.myId")} <b>@{currentUser.username !== "" ? currentUser.username : "-"}</b>{" "}
                    {t("common.copy")}
                  </>
                )}
              </button>
              <button
                type="button"
                className="add-contact-regen"
                disabled={inviteLink.busy}
                onClick={() => setConfirmingRegenerate(true)}
              >
                {t("sidebar.regenerateInviteLink")}
              </button>
            </div>
          </div>
        </div>
      </div>
      {confirmingRegenerate && (
        <ConfirmModal
          danger
          message={t("sidebar.regenerateInviteConfirm")}
          confirmLabel={t("sidebar.regenerateInviteLink")}
          onConfirm={() => void inviteLink.regenerate()}
          onClose={() => setConfirmingRegenerate(false)}
        />
      )}
    </>
  );
}
