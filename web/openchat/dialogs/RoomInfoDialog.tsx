// The room information, the user's own settings and the owner's tools, as
// pages of one dialog: the info page and the pages it opens.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatMember, OpenChatNotification } from "../../server/featureRecords";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import { LanguageBadge } from "../LanguageBadge";
import { OpenChatAvatar } from "../OpenChatAvatar";
import { OpenChatTag } from "../OpenChatTag";
import type { OpenChatRoomController } from "../types";
import { EditRoomDialog } from "./EditRoomDialog";
import { HandOverDialog } from "./HandOverDialog";
import { MemberSheet } from "./MemberSheet";
import { MyRoomProfileDialog } from "./MyRoomProfileDialog";
import { OpenChatModal } from "./OpenChatModal";
import { OPEN_CHAT_NOTIFICATION_CHOICES } from "./reportReasons";

export type RoomInfoPage = "info" | "profile" | "edit" | "handOver" | "handOverLeave";

export interface RoomInfoDialogProps {
  ctl: OpenChatRoomController;
  initialPage?: RoomInfoPage;
  onClose: () => void;
  onLeft: () => void;
  onNotice: (text: string) => void;
  onOpenDM: (dmId: string) => void;
}

type Asking = "leave" | "close" | null;

/** The member list, loaded again whenever what it shows may have changed. */
function useMembers(ctl: OpenChatRoomController): OpenChatMember[] {
  const [members, setMembers] = useState<OpenChatMember[]>([]);
  const { roomId, room, me } = ctl;
  const memberCount = room?.member_count;
  const myNickname = me?.nickname;
  const myAvatar = me?.avatar_url;
  const myRole = me?.role;
  useEffect(() => {
    let current = true;
    ctl.members().then(
      (list) => current && setMembers(list),
      (error: unknown) => console.warn("[OpenChat] loading the members failed:", error),
    );
    return () => {
      current = false;
    };
    // The controller is a fresh record on every change; the list depends only on these.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [roomId, memberCount, myNickname, myAvatar, myRole]);
  return members;
}

export function RoomInfoDialog({
  ctl,
  initialPage = "info",
  onClose,
  onLeft,
  onNotice,
  onOpenDM,
}: RoomInfoDialogProps) {
  const { t } = useTranslation();
  const [page, setPage] = useState<RoomInfoPage>(initialPage);
  const [asking, setAsking] = useState<Asking>(null);
  const [person, setPerson] = useState<OpenChatMember | null>(null);
  const members = useMembers(ctl);

  // The owner tried to leave: the server wants the room handed over first.
  // The page turns while rendering; the controller's flag is cleared after.
  const { needsHandOver } = ctl;
  const [sawHandOver, setSawHandOver] = useState(false);
  if (needsHandOver !== sawHandOver) {
    setSawHandOver(needsHandOver);
    if (needsHandOver) setPage("handOverLeave");
  }
  useEffect(() => {
    if (needsHandOver) ctl.clearNeedsHandOver();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [needsHandOver]);

  const { room, me } = ctl;
  if (room === null || me === null) return null;

  const back = () => (page === initialPage ? onClose() : setPage("info"));

  if (page === "profile") return <MyRoomProfileDialog ctl={ctl} onBack={back} />;
  if (page === "edit") return <EditRoomDialog ctl={ctl} onBack={back} />;
  if (page === "handOver" || page === "handOverLeave") {
    return (
      <HandOverDialog
        ctl={ctl}
        members={members}
        leaveAfter={page === "handOverLeave"}
        onBack={back}
        onDone={(left) => {
          if (left) {
            onLeft();
            return;
          }
          onNotice(t("openChat.handOverDone"));
          setPage("info");
        }}
      />
    );
  }

  const isOwner = me.role === "owner";
  const closed = ctl.closed || room.closed;

  const leave = async () => {
    try {
      if (await ctl.leave()) onLeft();
    } catch (error) {
      console.warn("[OpenChat] leaving failed:", error);
    }
  };

  const closeRoom = () => {
    ctl.closeRoom().catch((error: unknown) => console.warn("[OpenChat] closing the room failed:", error));
  };

  const setNotification = (value: OpenChatNotification) => {
    ctl.setNotification(value).catch((error: unknown) => console.warn("[OpenChat] notification failed:", error));
  };

  return (
    <>
      <OpenChatModal title={t("openChat.roomInfo")} onClose={onClose} className="oc-info">
        <div className="oc-info-head">
          <OpenChatAvatar url={room.avatar_url} name={room.name} size={72} />
          <div className="oc-info-name">
            <span>{room.name}</span>
            {room.official && <OpenChatTag text={t("openChat.official")} filled />}
            {closed && <OpenChatTag text={t("openChat.closedTag")} />}
          </div>
          {room.description !== "" && <p className="oc-info-description">{room.description}</p>}
          <div className="oc-info-meta">
            <LanguageBadge code={room.language} />
            <span>{t("openChat.memberCountFormat", { a: room.member_count, b: room.max_members })}</span>
          </div>
        </div>

        <h4 className="oc-section-title">{t("openChat.mySettings")}</h4>
        <ul className="oc-menu-list">
          <li>
            <button type="button" className="oc-menu-item oc-my-profile" onClick={() => setPage("profile")}>
              <span>{t("openChat.myProfileInRoom")}</span>
              <span className="oc-menu-value">{me.nickname}</span>
            </button>
          </li>
          <li className="oc-menu-item oc-notification">
            <label htmlFor="oc-notification-select">{t("openChat.notification")}</label>
            <select
              id="oc-notification-select"
              value={me.notification}
              onChange={(event) => setNotification(event.target.value as OpenChatNotification)}
            >
              {OPEN_CHAT_NOTIFICATION_CHOICES.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {t(choice.textKey)}
                </option>
              ))}
            </select>
          </li>
          <li>
            <button type="button" className="oc-menu-item danger oc-leave" onClick={() => setAsking("leave")}>
              {t("openChat.leaveRoom")}
            </button>
          </li>
        </ul>

        {isOwner && !closed && (
          <>
            <h4 className="oc-section-title">{t("openChat.ownerTools")}</h4>
            <ul className="oc-menu-list">
              <li>
                <button type="button" className="oc-menu-item oc-edit" onClick={() => setPage("edit")}>
                  {t("openChat.editRoom")}
                </button>
              </li>
              <li>
                <button type="button" className="oc-menu-item oc-hand" onClick={() => setPage("handOver")}>
                  {t("openChat.handOver")}
                </button>
              </li>
              <li>
                <button type="button" className="oc-menu-item danger oc-close" onClick={() => setAsking("close")}>
                  {t("openChat.closeRoom")}
                </button>
              </li>
            </ul>
          </>
        )}

        <h4 className="oc-section-title">{t("openChat.membersCountFormat", { a: members.length })}</h4>
        <ul className="oc-member-list">
          {members.map((member) => {
            const mine = member.member_id === me.member_id;
            return (
              <li key={member.member_id}>
                <button
                  type="button"
                  className={mine ? "oc-member-row" : "oc-member-row clickable"}
                  disabled={mine}
                  onClick={() => setPerson(member)}
                >
                  <OpenChatAvatar url={member.avatar_url} name={member.nickname} size={36} />
                  <span className="oc-member-name">{member.nickname}</span>
                  {member.role === "owner" && <OpenChatTag text={t("openChat.owner")} />}
                  {mine && <OpenChatTag text={t("openChat.me")} />}
                </button>
              </li>
            );
          })}
        </ul>
      </OpenChatModal>
      {asking === "leave" && (
        <ConfirmModal
          title={t("openChat.leaveConfirm")}
          message={t("openChat.leaveConfirmMessage")}
          confirmLabel={t("openChat.leaveRoom")}
          danger
          onConfirm={() => void leave()}
          onClose={() => setAsking(null)}
        />
      )}
      {asking === "close" && (
        <ConfirmModal
          title={t("openChat.closeRoomConfirm")}
          message={t("openChat.closeRoomConfirmMessage")}
          confirmLabel={t("openChat.closeRoom")}
          danger
          onConfirm={closeRoom}
          onClose={() => setAsking(null)}
        />
      )}
      {person !== null && (
        <MemberSheet
          person={person}
          ctl={ctl}
          onClose={() => setPerson(null)}
          onNotice={onNotice}
          onOpenDM={onOpenDM}
        />
      )}
    </>
  );
}
