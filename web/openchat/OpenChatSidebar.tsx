// The open-chat tab of the sidebar: the gates (availability, consent), then
// the rooms and DM segments. Choosing an entry changes the root's selection,
// which the pane shows.
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";

import { ConfirmModal } from "../widgets/ConfirmModal";
import { CreateRoomDialog, OpenChatSettingsDialog } from "./dialogs";
import { DMSegment } from "./DMSegment";
import { roomsToBrowse } from "./openChatBrowse";
import { filterJoinedRooms, segmentLabels, type OpenChatSegment } from "./openChatSegments";
import { OpenChatWelcome } from "./OpenChatWelcome";
import { takePendingNavigation, type PendingStore } from "./pendingNavigation";
import { RoomRow } from "./RoomRow";
import { getOpenChatState, openChatStore, useOpenChatStore } from "./store";
import type { OpenChatSelection } from "./types";
import { useOpenChatBrowse } from "./useOpenChatBrowse";
import { useCreateRoomGate } from "./useCreateRoomGate";
import "./OpenChatSidebar.css";

const pendingStore: PendingStore = {
  getState: getOpenChatState,
  refresh: () => openChatStore.refresh(),
  setPendingRoom: (id) => openChatStore.setPendingRoom(id),
  setPendingRequests: (flag) => openChatStore.setPendingRequests(flag),
};

export type OpenChatModalRequest = "create" | "settings" | null;

export interface OpenChatSidebarProps {
  selection: OpenChatSelection | null;
  onSelect: (selection: OpenChatSelection | null) => void;
  modal: OpenChatModalRequest;
  onModalChange: (modal: OpenChatModalRequest) => void;
  onOpenPhoneVerify: () => void;
}

export function OpenChatSidebar({
  selection,
  onSelect,
  modal,
  onModalChange,
  onOpenPhoneVerify,
}: OpenChatSidebarProps) {
  const { t } = useTranslation();
  const state = useOpenChatStore();
  const agreed = state.status?.agreed === true;
  const [segment, setSegment] = useState<OpenChatSegment>("rooms");
  const [searchText, setSearchText] = useState("");
  const [notice, setNotice] = useState<string | null>(null);
  const createGate = useCreateRoomGate(modal, state.status !== null, onModalChange);

  useEffect(() => {
    void openChatStore.loadStatus().then(() => openChatStore.refresh());
  }, []);

  const { pendingRequests, pendingRoomId } = state;
  useEffect(() => {
    if (!agreed || (!pendingRequests && pendingRoomId === null)) return;
    void takePendingNavigation(pendingStore).then((target) => {
      if (target === null) return;
      if (target.segment !== null) setSegment(target.segment);
      if (target.selection !== null) onSelect(target.selection);
    });
  }, [agreed, onSelect, pendingRequests, pendingRoomId]);

  const query = searchText.trim();
  const joinedIds = useMemo(() => new Set(state.rooms.map((room) => room.id)), [state.rooms]);
  const joinedKey = useMemo(() => [...joinedIds].sort().join(","), [joinedIds]);
  const browse = useOpenChatBrowse(agreed, query, joinedKey);

  const selectRoom = (id: string) => onSelect({ kind: "room", id });
  const created = (roomId: string) => {
    onModalChange(null);
    setSegment("rooms");
    selectRoom(roomId);
  };

  let body;
  if (state.unavailable) {
    body = (
      <div className="oc-placeholder">
        <div className="oc-placeholder-title">{t("openChat.unavailableTitle")}</div>
        <div className="oc-placeholder-line">{t("openChat.unavailableDescription")}</div>
      </div>
    );
  } else if (state.status === null) {
    body = <div className="loading-text" />;
  } else if (!agreed) {
    body = <OpenChatWelcome minAge={state.status.min_age} onNotice={setNotice} />;
  } else {
    const labels = segmentLabels(t, segment, state);
    const joined = filterJoinedRooms(state.rooms, searchText);
    const browsed = roomsToBrowse(browse.rooms, joinedIds);
    body = (
      <>
        <div className="sidebar-search">
          <input
            type="text"
            value={searchText}
            placeholder={t("openChat.searchRooms")}
            aria-label={t("openChat.searchRooms")}
            onChange={(event) => {
              setSearchText(event.target.value);
              setSegment("rooms");
            }}
          />
        </div>
        <div className="oc-segment" role="tablist">
          {(["rooms", "dm"] as const).map((id) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={segment === id}
              className={segment === id ? "active" : undefined}
              data-segment={id}
              onClick={() => setSegment(id)}
            >
              {labels[id]}
            </button>
          ))}
        </div>
        {segment === "rooms" ? (
          <div className="oc-list">
            {joined.length > 0 && (
              <>
                <div className="oc-list-title">{t("openChat.joinedSection")}</div>
                {joined.map((room) => (
                  <RoomRow
                    key={room.id}
                    room={room}
                    joined
                    selected={selection?.id === room.id}
                    onClick={() => selectRoom(room.id)}
                  />
                ))}
              </>
            )}
            <div className="oc-list-title">{t("openChat.browseSection")}</div>
            {browsed.length === 0 && (
              <div className="oc-list-empty">{t(query !== "" ? "openChat.searchEmpty" : "openChat.browseEmpty")}</div>
            )}
            {browsed.map((room) => (
              <RoomRow
                key={room.id}
                room={room}
                joined={false}
                selected={selection?.id === room.id}
                onClick={() => onSelect({ kind: "preview", id: room.id })}
              />
            ))}
            {browse.hasMore && (
              <button type="button" className="oc-more" disabled={browse.loadingMore} onClick={browse.loadMore}>
                {t("common.loadMore")}
              </button>
            )}
          </div>
        ) : (
          <DMSegment
            requests={state.requests}
            dms={state.dms}
            sentRequests={state.sentRequests}
            selection={selection}
            onSelect={onSelect}
            onNotice={setNotice}
          />
        )}
      </>
    );
  }

  return (
    <div className="oc-tab">
      {body}
      {agreed && modal === "create" && createGate.dialogOpen && (
        <CreateRoomDialog onClose={() => onModalChange(null)} onCreated={created} />
      )}
      {agreed && modal === "settings" && <OpenChatSettingsDialog onClose={() => onModalChange(null)} />}
      {createGate.phoneNotice && (
        <ConfirmModal
          title={t("openChat.phoneRequiredTitle")}
          message={t("openChat.phoneRequiredMessage")}
          confirmLabel={t("openChat.phoneRequiredAction")}
          onConfirm={onOpenPhoneVerify}
          onClose={createGate.closePhoneNotice}
        />
      )}
      {notice !== null && (
        <ConfirmModal message={notice} noCancel onConfirm={() => {}} onClose={() => setNotice(null)} />
      )}
    </div>
  );
}
