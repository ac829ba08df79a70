// The contacts tab's body: the own row, the friends or teammates, removal.
// The people are one fixed-height row each in a windowed list, so that
// thousands of them lay out as fast as a few; the own row and the count
// stay above it.
import clsx from "clsx";
import { useCallback, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import type { User } from "../server/records";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { PullToRefreshIndicator } from "../widgets/PullToRefreshIndicator";
import { usePullToRefresh } from "../widgets/usePullToRefresh";
import { VirtualList, type VirtualListHandle } from "../widgets/VirtualList";
import "./ChatList.css";
import "./ContactsTab.css";
import { ContactAvatar } from "./ContactAvatar";
import { isAdminRole } from "./contactSearch";
import { SidebarSearch } from "./SidebarSearch";
import type { ContactsState } from "./useContacts";

/** The height of a person's row in px; the stylesheet lays the row out to it. */
export const CONTACT_ROW_HEIGHT = 68;

export interface ContactsTabProps {
  contacts: ContactsState;
  currentUser: User;
  personal: boolean;
  workspaceName: string;
  searchText: string;
  onSearchText: (text: string) => void;
  selectedContactId: string | null;
  onSelectContact: (user: User) => void;
  onShowProfile: () => void;
}

/** Enter or Space on a focused row acts like a click (the row holds a button, so it is no button itself). */
function onActivateKey(action: () => void) {
  return (event: KeyboardEvent<HTMLElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    action();
  };
}

export function ContactsTab({
  contacts,
  currentUser,
  personal,
  workspaceName,
  searchText,
  onSearchText,
  selectedContactId,
  onSelectContact,
  onShowProfile,
}: ContactsTabProps) {
  const { t } = useTranslation();
  const [removing, setRemoving] = useState<User | null>(null);
  const [listElement, setListElement] = useState<HTMLElement | null>(null);
  const searching = searchText.trim() !== "";
  const pull = usePullToRefresh(listElement, contacts.reload, !searching);
  const { shown, loading } = contacts;

  const listRef = useCallback((handle: VirtualListHandle | null) => setListElement(handle?.element() ?? null), []);
  const keyOf = useCallback((index: number) => shown[index].id, [shown]);
  const renderRow = (index: number) => {
    const user = shown[index];
    return (
      <ContactRow
        user={user}
        active={user.id === selectedContactId}
        adminMark={!personal && isAdminRole(contacts.roles.get(user.id))}
        removable={contacts.canRemove(user)}
        onSelect={onSelectContact}
        onRemove={setRemoving}
      />
    );
  };

  const name = (user: User) => (user.nickname !== "" ? user.nickname : t("sidebar.unknown"));

  return (
    <div className="contacts-tab">
      <SidebarSearch
        value={searchText}
        onChange={onSearchText}
        placeholder={t(personal ? "common.searchContacts" : "sidebar.searchTeammates")}
      />
      <div className="channel-list">
        <PullToRefreshIndicator pull={pull.pull} refreshing={pull.refreshing} />
        {loading && <div className="loading-text">{t("sidebar.loading")}</div>}
        {!searching && (
          <div
            className="channel-item contact-item contact-own-row"
            role="button"
            tabIndex={0}
            onClick={onShowProfile}
            onKeyDown={onActivateKey(onShowProfile)}
          >
            <span className="avatar-wrapper">
              <ContactAvatar user={currentUser} />
            </span>
            <span className="channel-info">
              <span className="channel-top">
                <span className="channel-name">{name(currentUser)}</span>
                <span className="contact-me-badge">{t("sidebar.me")}</span>
              </span>
              {currentUser.status_message !== "" && (
                <span className="channel-preview">{currentUser.status_message}</span>
              )}
            </span>
          </div>
        )}
        {!searching && contacts.contacts.length > 0 && (
          <div className="contacts-section-header">
            {t(personal ? "sidebar.contactsCount" : "sidebar.teammatesCount", { count: contacts.contacts.length })}
          </div>
        )}
        {!loading && shown.length === 0 && (
          <EmptyPlaceholder searching={searching} personal={personal} workspaceName={workspaceName} />
        )}
        <VirtualList
          ref={listRef}
          className="contacts-list"
          count={shown.length}
          keyOf={keyOf}
          renderRow={renderRow}
          rowHeight={CONTACT_ROW_HEIGHT}
        />
      </div>
      {removing !== null && (
        <ConfirmModal
          danger
          title={t(personal ? "sidebar.removeContactTitle" : "sidebar.removeMemberTitle")}
          message={t(personal ? "sidebar.removeContactConfirm" : "sidebar.removeMemberConfirm", {
            name: name(removing),
          })}
          confirmLabel={t(personal ? "common.delete" : "chatArea.kickMember")}
          onConfirm={() => void contacts.remove(removing)}
          onClose={() => setRemoving(null)}
        />
      )}
    </div>
  );
}

function EmptyPlaceholder({
  searching,
  personal,
  workspaceName,
}: {
  searching: boolean;
  personal: boolean;
  workspaceName: string;
}) {
  const { t } = useTranslation();
  if (searching) {
    return (
      <div className="tab-placeholder">
        <div className="tab-placeholder-title">{t("sidebar.noSearchResults")}</div>
      </div>
    );
  }
  return (
    <div className="tab-placeholder">
      <div className="tab-placeholder-title">{t(personal ? "sidebar.noContacts" : "sidebar.noTeammates")}</div>
      <div className="tab-placeholder-line">
        {personal ? t("sidebar.addContactsHint") : t("sidebar.inviteToWorkspaceHint", { name: workspaceName })}
      </div>
    </div>
  );
}

interface ContactRowProps {
  user: User;
  active: boolean;
  adminMark: boolean;
  removable: boolean;
  onSelect: (user: User) => void;
  onRemove: (user: User) => void;
}

function ContactRow({ user, active, adminMark, removable, onSelect, onRemove }: ContactRowProps) {
  const { t } = useTranslation();
  const select = () => onSelect(user);
  return (
    <div
      className={clsx("channel-item contact-item", active && "active")}
      data-user-id={user.id}
      role="button"
      tabIndex={0}
      onClick={select}
      onKeyDown={onActivateKey(select)}
    >
      <span className="avatar-wrapper">
        <ContactAvatar user={user} />
      </span>
      <span className="channel-info">
        <span className="channel-top">
          <span className="channel-name">{user.nickname !== "" ? user.nickname : t("sidebar.unknown")}</span>
          {adminMark && <span className="channel-info-role-badge">{t("sidebar.roleAdmin")}</span>}
        </span>
        {user.status_message !== "" && <span className="channel-preview">{user.status_message}</span>}
      </span>
      {removable && (
        <button
          type="button"
          className="contact-remove"
          aria-label={t("common.delete")}
          onClick={(event) => {
            // The row would open the person's profile.
            event.stopPropagation();
            onRemove(user);
          }}
        >
          ×
        </button>
      )}
    </div>
  );
}
