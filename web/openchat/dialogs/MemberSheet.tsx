// Another member of a room or DM: a DM request or the DM itself, block,
// report, and for the room's owner removing them from the room.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatRelation } from "../../server/featureRecords";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import { OpenChatAvatar } from "../OpenChatAvatar";
import type { OpenChatActionOutcome, OpenChatRoomController } from "../types";
import { OpenChatModal } from "./OpenChatModal";
import { failureText } from "./reasonOf";
import { ReportReasonDialog } from "./ReportReasonDialog";

export interface MemberSheetProps {
  person: { member_id: string; nickname: string; avatar_url: string | null };
  ctl: OpenChatRoomController;
  onClose: () => void;
  onNotice: (text: string) => void;
  onOpenDM: (dmId: string) => void;
}

type Asking = "block" | "kick" | "report" | null;

/** The relation decides the main button only in open rooms; none is loaded elsewhere. */
function useRelation(ctl: OpenChatRoomController, memberId: string, wanted: boolean): OpenChatRelation | null {
  const [relation, setRelation] = useState<OpenChatRelation | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    ctl.relation(memberId).then(
      (answer) => current && setRelation(answer),
      (error: unknown) => console.warn("[OpenChat] relation failed:", error),
    );
    return () => {
      current = false;
    };
  }, [ctl, memberId, wanted]);
  return relation;
}

export function MemberSheet({ person, ctl, onClose, onNotice, onOpenDM }: MemberSheetProps) {
  const { t } = useTranslation();
  const [asking, setAsking] = useState<Asking>(null);
  const memberId = person.member_id;
  const inOpenRoom = !ctl.isDM && !ctl.closed;
  const relation = useRelation(ctl, memberId, inOpenRoom);
  const isOwner = ctl.me?.role === "owner";
  const alreadyBlocked = ctl.blocked.has(memberId);

  /** The sheet is gone by the time the answer comes; the outcome goes to the screen below. */
  const settle = async (action: Promise<OpenChatActionOutcome>, successText: string | null) => {
    try {
      const outcome = await action;
      if (outcome.dmId !== undefined && outcome.dmId !== "") onOpenDM(outcome.dmId);
      else if (outcome.text !== undefined && outcome.text !== "") onNotice(outcome.text);
      else if (successText !== null) onNotice(successText);
    } catch (error) {
      onNotice(failureText(error));
    }
  };

  const mainButton = () => {
    if (!inOpenRoom) return null;
    const state = relation?.state;
    if (state === "dm") {
      const dmId = relation?.dm_id ?? "";
      return (
        <button
          type="button"
          className="modal-btn primary oc-person-main"
          onClick={() => {
            onClose();
            onOpenDM(dmId);
          }}
        >
          {t("openChat.openDM")}
        </button>
      );
    }
    if (state === "sent") {
      return (
        <button type="button" className="modal-btn oc-person-main" disabled>
          {t("openChat.sentWaiting")}
        </button>
      );
    }
    if (state === "incoming") {
      const requestId = relation?.request_id ?? "";
      return (
        <button
          type="button"
          className="modal-btn primary oc-person-main"
          onClick={() => {
            onClose();
            void settle(ctl.acceptRequest(requestId), null);
          }}
        >
          {t("openChat.acceptRequest")}
        </button>
      );
    }
    return (
      <>
        <button
          type="button"
          className="modal-btn primary oc-person-main"
          disabled={relation === null}
          onClick={() => {
            onClose();
            void settle(ctl.request(memberId), t("openChat.requestSent"));
          }}
        >
          {t("openChat.requestChat")}
        </button>
        <p className="oc-hint">{t("openChat.requestHint")}</p>
      </>
    );
  };

  const startReport = async () => {
    let notice: string | null;
    try {
      notice = await ctl.reportBlockedNotice(memberId);
    } catch (error) {
      console.warn("[OpenChat] report check failed:", error);
      notice = null;
    }
    if (notice !== null && notice !== "") {
      onClose();
      onNotice(notice);
      return;
    }
    setAsking("report");
  };

  const sendReport = (reason: string, detail: string) => {
    onClose();
    ctl.report(memberId, undefined, reason, detail).then(onNotice, (error: unknown) => onNotice(failureText(error)));
  };

  const runThenClose = (action: () => Promise<void>, what: string) => {
    onClose();
    action().catch((error: unknown) => {
      console.warn(`[OpenChat] ${what} failed:`, error);
      onNotice(failureText(error));
    });
  };

  return (
    <>
      <OpenChatModal title={person.nickname} onClose={onClose} className="oc-person" escapeEnabled={asking === null}>
        <div className="oc-person-head">
          <OpenChatAvatar url={person.avatar_url} name={person.nickname} size={72} />
          <span className="oc-person-name">{person.nickname}</span>
        </div>
        {mainButton()}
        <ul className="oc-menu-list">
          <li>
            <button type="button" className="oc-menu-item" disabled={alreadyBlocked} onClick={() => setAsking("block")}>
              {t(alreadyBlocked ? "openChat.blocked" : "openChat.block")}
            </button>
          </li>
          <li>
            <button type="button" className="oc-menu-item" onClick={() => void startReport()}>
              {t("openChat.report")}
            </button>
          </li>
          {isOwner && !ctl.isDM && (
            <li>
              <button type="button" className="oc-menu-item danger" onClick={() => setAsking("kick")}>
                {t("openChat.kick")}
              </button>
            </li>
          )}
        </ul>
      </OpenChatModal>
      {asking === "block" && (
        <ConfirmModal
          title={t("openChat.blockConfirm")}
          message={t("openChat.blockConfirmMessage")}
          confirmLabel={t("openChat.block")}
          danger
          onConfirm={() => runThenClose(() => ctl.block(memberId), "block")}
          onClose={() => setAsking(null)}
        />
      )}
      {asking === "kick" && (
        <ConfirmModal
          title={t("openChat.kickConfirm")}
          message={t("openChat.kickConfirmMessage")}
          confirmLabel={t("openChat.kick")}
          danger
          onConfirm={() => runThenClose(() => ctl.kick(memberId), "kick")}
          onClose={() => setAsking(null)}
        />
      )}
      {asking === "report" && <ReportReasonDialog onClose={() => setAsking(null)} onPick={sendReport} />}
    </>
  );
}
