// A searchable multi-select list of people, with chips for the picked ones.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";

import type { User } from "../server/records";
import { CandidateList, SelectedChips } from "./CandidateList";
import { filterByNickname } from "./candidates";

export interface MemberPickerProps {
  contacts: readonly User[];
  loading: boolean;
  selected: readonly User[];
  excludeIds?: readonly string[];
  onToggle: (user: User) => void;
  disabled?: boolean;
}

export function MemberPicker({
  contacts,
  loading,
  selected,
  excludeIds,
  onToggle,
  disabled = false,
}: MemberPickerProps) {
  const { t } = useTranslation();
  const [search, setSearch] = useState("");
  const shown = useMemo(() => filterByNickname(contacts, search, excludeIds), [contacts, search, excludeIds]);
  const pickedIds = useMemo(() => selected.map((user) => user.id), [selected]);
  const status = loading
    ? t("common.loading")
    : contacts.length === 0
      ? t("createChannel.noContacts")
      : shown.length === 0
        ? t("createChannel.noSearchResults")
        : null;
  return (
    <>
      <SelectedChips selected={selected} onRemove={onToggle} />
      <input
        type="text"
        className="modal-search"
        placeholder={t("common.searchContacts")}
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      <CandidateList users={shown} status={status} pickedIds={pickedIds} disabled={disabled} onClick={onToggle} />
    </>
  );
}
