// One workspace's management: rename and describe it, invite by e-mail,
// its members and their removal, and leaving or deleting it.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { readList } from "../../server/jsonRead";
import { normalizeTenantMember, type Tenant, type TenantMember, type User } from "../../server/records";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import { DialogFrame, onEnterKey } from "../../widgets/DialogFrame";
import { useEscapeClose } from "../../widgets/escapeStack";
import { DeleteWorkspaceDialog } from "./DeleteWorkspaceDialog";
import { MemberRow } from "./MemberRow";
import { DESCRIPTION_MAX, errorText, managesWorkspace, mayRemoveMember, NAME_MAX, saveBlocked } from "./workspaceRules";

export interface ManageWorkspaceDialogProps {
  tenant: Tenant;
  currentUser: User;
  /** The name or description was saved: the workspace list reloads. */
  onSaved: () => void;
  /** The user left or deleted the workspace: back to the personal space. */
  onGone: () => void;
  onClose: () => void;
}

export function ManageWorkspaceDialog({ tenant, currentUser, onSaved, onGone, onClose }: ManageWorkspaceDialogProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [members, setMembers] = useState<TenantMember[]>([]);
  const [loading, setLoading] = useState(true);
  const [stored, setStored] = useState({ name: tenant.name, description: tenant.description });
  const [name, setName] = useState(tenant.name);
  const [description, setDescription] = useState(tenant.description);
  const [saving, setSaving] = useState(false);
  const [saveMessage, setSaveMessage] = useState("");
  const [email, setEmail] = useState("");
  const [sending, setSending] = useState(false);
  const [inviteMessage, setInviteMessage] = useState("");
  const [removing, setRemoving] = useState<TenantMember | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  useEscapeClose(onClose);

  useEffect(() => {
    let live = true;
    realtime
      .rpc("getTenantMembers", { tenant_id: tenant.id })
      .then((answer) => {
        if (live) setMembers(readList(answer.members, normalizeTenantMember));
      })
      .catch((error: unknown) => console.error("[Settings] getTenantMembers failed:", error))
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [realtime, tenant.id]);

  const manages = managesWorkspace(tenant);
  const isOwner = tenant.my_role === "owner";

  const save = async () => {
    const trimmedName = name.trim();
    if (trimmedName === "") {
      setSaveMessage(t("workspace.nameRequired"));
      return;
    }
    const trimmedDescription = description.trim();
    setSaving(true);
    setSaveMessage("");
    try {
      await realtime.rpc("updateTenant", { tenant_id: tenant.id, name: trimmedName, description: trimmedDescription });
      setStored({ name: trimmedName, description: trimmedDescription });
      setSaveMessage(t("common.saved"));
      onSaved();
    } catch (error) {
      console.error("[Settings] updateTenant failed:", error);
      setSaveMessage(errorText(error, t("common.saveFailed")));
    } finally {
      setSaving(false);
    }
  };

  const invite = async () => {
    const address = email.trim();
    if (address === "" || sending) return;
    setSending(true);
    setInviteMessage("");
    try {
      await realtime.rpc("inviteTenantMember", { tenant_id: tenant.id, email: address });
      setInviteMessage(t("sidebar.invited"));
      setEmail("");
    } catch (error) {
      console.error("[Settings] inviteTenantMember failed:", error);
      setInviteMessage(errorText(error, t("sidebar.inviteFailed", { error: "" })));
    } finally {
      setSending(false);
    }
  };

  const removeMember = async (member: TenantMember) => {
    try {
      await realtime.rpc("removeTenantMember", { tenant_id: tenant.id, user_id: member.user_id });
      setMembers((previous) => previous.filter((row) => row.user_id !== member.user_id));
    } catch (error) {
      console.error("[Settings] removeTenantMember failed:", error);
    }
  };

  const leave = async () => {
    try {
      await realtime.rpc("removeTenantMember", { tenant_id: tenant.id, user_id: currentUser.id });
      onGone();
    } catch (error) {
      console.error("[Settings] leaving the workspace failed:", error);
    }
  };

  const editName = (next: string) => {
    setName(next);
    setSaveMessage("");
  };
  const editDescription = (next: string) => {
    setDescription(next);
    setSaveMessage("");
  };

  return (
    <>
      <DialogFrame title={stored.name} onClose={onClose}>
        <div className="ws-manage">
          {manages && (
            <div className="ws-edit-section">
              <label className="ws-edit-row">
                <span className="ws-edit-rlabel">{t("workspace.nameLabel")}</span>
                <input
                  className="ws-edit-value ws-edit-name"
                  type="text"
                  value={name}
                  maxLength={NAME_MAX}
                  placeholder={t("workspace.namePlaceholder")}
                  onChange={(event) => editName(event.target.value)}
                />
              </label>
              <label className="ws-edit-row">
                <span className="ws-edit-rlabel">{t("workspace.descriptionLabel")}</span>
                <input
                  className="ws-edit-value ws-edit-description"
                  type="text"
                  value={description}
                  maxLength={DESCRIPTION_MAX}
                  placeholder={t("workspace.descriptionPlaceholder")}
                  onChange={(event) => editDescription(event.target.value)}
                />
              </label>
              {tenant.slug !== "" && (
                <div className="ws-edit-row">
                  <span className="ws-edit-rlabel">{t("workspace.slug")}</span>
                  <span className="ws-edit-value ws-slug-readonly">{tenant.slug}</span>
                </div>
              )}
              <div className="ws-edit-actions">
                <span className="ws-edit-msg">{saveMessage}</span>
                <button
                  type="button"
                  className="primary ws-save"
                  disabled={saveBlocked({
                    name,
                    description,
                    storedName: stored.name,
                    storedDescription: stored.description,
                    saving,
                  })}
                  onClick={() => void save()}
                >
                  {saving ? t("common.saving") : t("common.save")}
                </button>
              </div>
              <div className="ws-invite-row">
                <input
                  className="prompt-modal-input ws-invite-email"
                  type="email"
                  value={email}
                  placeholder={t("sidebar.enterInviteEmail")}
                  onChange={(event) => setEmail(event.target.value)}
                  onKeyDown={onEnterKey(() => void invite())}
                />
                <button
                  type="button"
                  className="primary ws-invite"
                  disabled={sending || email.trim() === ""}
                  onClick={() => void invite()}
                >
                  {sending ? t("sidebar.generatingLink") : t("common.invite")}
                </button>
              </div>
              {inviteMessage !== "" && <div className="ws-invite-msg">{inviteMessage}</div>}
            </div>
          )}
          <div className="ws-members-title">{t("sidebar.teammatesCount", { count: members.length })}</div>
          <div className="ws-members-list">
            {loading && members.length === 0 && <div className="ws-members-loading">{t("common.loading")}</div>}
            {members.map((member) => (
              <MemberRow
                key={member.user_id}
                member={member}
                own={member.user_id === currentUser.id}
                onRemove={mayRemoveMember(tenant, member, currentUser.id) ? () => setRemoving(member) : undefined}
              />
            ))}
          </div>
          <div className="ws-manage-actions">
            {isOwner ? (
              <button type="button" className="danger ws-delete" onClick={() => setDeleteOpen(true)}>
                {t("sidebar.deleteWorkspace")}
              </button>
            ) : (
              <button type="button" className="danger ws-leave" onClick={() => void leave()}>
                {t("workspace.leave")}
              </button>
            )}
          </div>
        </div>
      </DialogFrame>
      {removing !== null && (
        <ConfirmModal
          title={t("sidebar.removeMemberTitle")}
          message={t("sidebar.removeMemberConfirm", {
            name: removing.user?.nickname || t("chatArea.thisMember"),
          })}
          confirmLabel={t("chatArea.kickMember")}
          danger
          onConfirm={() => void removeMember(removing)}
          onClose={() => setRemoving(null)}
        />
      )}
      {deleteOpen && (
        <DeleteWorkspaceDialog
          tenant={{ ...tenant, name: stored.name }}
          onDeleted={onGone}
          onClose={() => setDeleteOpen(false)}
        />
      )}
    </>
  );
}
