// The rows of people in the pickers: a windowed list (a workspace may hold
// thousands), each row a button with the person's picture, name, optional
// status line and a check mark once picked; or one status line instead of
// the rows (loading, nobody there, nobody found).
import clsx from "clsx";
import { useCallback } from "react";
import { useTranslation } from "react-i18next";

import type { User } from "../server/records";
import { StorageClient } from "../server/storage";
import { firstGrapheme } from "../widgets/channelDisplayName";
import { VirtualList } from "../widgets/VirtualList";
import "./CandidateList.css";

/** Matches `.modal-user-item` in CandidateList.css. */
export const CANDIDATE_ROW_PX = 52;
const LIST_MAX_PX = 300;
const AVATAR_THUMBNAIL_PX = 80;

function CandidateAvatar({ user }: { user: User }) {
  const path = user.avatar_url ?? "";
  return (
    <span className="modal-user-avatar">
      {path !== "" ? (
        <img src={StorageClient.client().getThumbnailUrl(path, AVATAR_THUMBNAIL_PX)} alt="" draggable={false} />
      ) : (
        firstGrapheme(user.nickname) || "?"
      )}
    </span>
  );
}

interface CandidateRowProps {
  user: User;
  picked: boolean;
  showStatus: boolean;
  disabled: boolean;
  onClick: (user: User) => void;
}

function CandidateRow({ user, picked, showStatus, disabled, onClick }: CandidateRowProps) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className={clsx("modal-user-item", picked && "selected")}
      data-user-id={user.id}
      disabled={disabled}
      onClick={() => onClick(user)}
    >
      <CandidateAvatar user={user} />
      <span className="modal-user-text">
        <span className="modal-user-name">{user.nickname !== "" ? user.nickname : t("sidebar.unknown")}</span>
        {showStatus && user.status_message !== "" && <span className="modal-user-status">{user.status_message}</span>}
      </span>
      {picked && <span className="modal-check">✓</span>}
    </button>
  );
}

export interface CandidateListProps {
  /** The rows once nothing below stands in for them. */
  users: readonly User[];
  /** Shown instead of the rows, when set. */
  status: string | null;
  pickedIds?: readonly string[];
  showStatus?: boolean;
  disabled?: boolean;
  onClick: (user: User) => void;
}

export function CandidateList({
  users,
  status,
  pickedIds = [],
  showStatus = false,
  disabled = false,
  onClick,
}: CandidateListProps) {
  const keyOf = useCallback((index: number) => users[index].id, [users]);
  if (status !== null) {
    return (
      <div className="modal-user-list">
        <div className="modal-empty">{status}</div>
      </div>
    );
  }
  const picked = new Set(pickedIds);
  return (
    <div className="modal-user-list" style={{ height: Math.min(LIST_MAX_PX, users.length * CANDIDATE_ROW_PX) }}>
      <VirtualList
        className="modal-user-rows"
        count={users.length}
        keyOf={keyOf}
        rowHeight={CANDIDATE_ROW_PX}
        renderRow={(index) => (
          <CandidateRow
            user={users[index]}
            picked={picked.has(users[index].id)}
            showStatus={showStatus}
            disabled={disabled}
            onClick={onClick}
          />
        )}
      />
    </div>
  );
}

/** The picked people above the search box; a click on one unpicks it. */
export function SelectedChips({ selected, onRemove }: { selected: readonly User[]; onRemove: (user: User) => void }) {
  const { t } = useTranslation();
  if (selected.length === 0) return null;
  return (
    <div className="modal-selected-members">
      {selected.map((user) => (
        <button key={user.id} type="button" className="modal-member-chip" onClick={() => onRemove(user)}>
          {user.nickname !== "" ? user.nickname : t("sidebar.unknown")} ✕
        </button>
      ))}
    </div>
  );
}
