// The tab's DM segment: the requests others sent (accept, decline, report),
// the DMs, and the requests the user sent that wait for an answer.
import clsx from "clsx";
import { useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatDM, OpenChatRequest } from "../server/featureRecords";
import { ReportReasonDialog } from "./dialogs";
import { OpenChatAvatar } from "./OpenChatAvatar";
import { OpenChatTag } from "./OpenChatTag";
import { errorReason, openChatReasonText } from "./reasons";
import { openChatStore } from "./store";
import type { OpenChatSelection } from "./types";

export interface DMSegmentProps {
  requests: readonly OpenChatRequest[];
  dms: readonly OpenChatDM[];
  sentRequests: readonly OpenChatRequest[];
  selection: OpenChatSelection | null;
  onSelect: (selection: OpenChatSelection) => void;
  onNotice: (text: string) => void;
}

export function DMSegment({ requests, dms, sentRequests, selection, onSelect, onNotice }: DMSegmentProps) {
  const { t } = useTranslation();
  // Requests being answered: a second press would answer one twice.
  const [answering, setAnswering] = useState<ReadonlySet<string>>(new Set());
  const [reporting, setReporting] = useState<string | null>(null);

  const whileAnswering = async (requestId: string, run: () => Promise<void>) => {
    setAnswering((ids) => new Set(ids).add(requestId));
    try {
      await run();
    } finally {
      setAnswering((ids) => {
        const next = new Set(ids);
        next.delete(requestId);
        return next;
      });
    }
  };

  const accept = (requestId: string) =>
    whileAnswering(requestId, async () => {
      try {
        const dmId = await openChatStore.respond(requestId, true);
        if (dmId !== null) onSelect({ kind: "dm", id: dmId });
      } catch (error) {
        console.warn("[OpenChat] accept request failed", error);
        onNotice(openChatReasonText(errorReason(error)));
      }
    });

  const decline = (requestId: string) =>
    whileAnswering(requestId, async () => {
      try {
        await openChatStore.respond(requestId, false);
      } catch (error) {
        // The request stays listed; the user may decline again.
        console.warn("[OpenChat] decline request failed", error);
      }
    });

  const startReport = async (requestId: string) => {
    if (await openChatStore.alreadyReported({ requestId })) onNotice(t("openChat.reportAlready"));
    else setReporting(requestId);
  };

  const sendReport = async (requestId: string, reason: string, detail: string) => {
    setReporting(null);
    try {
      const repeat = await openChatStore.report({ requestId }, reason, detail);
      onNotice(t(repeat ? "openChat.reportAlready" : "openChat.reportDone"));
    } catch (error) {
      console.warn("[OpenChat] report request failed", error);
      onNotice(openChatReasonText(errorReason(error)));
    }
  };

  if (requests.length === 0 && dms.length === 0 && sentRequests.length === 0) {
    return (
      <div className="oc-placeholder">
        <div className="oc-placeholder-title">{t("openChat.dmEmptyTitle")}</div>
        <div className="oc-placeholder-line">{t("openChat.dmEmptyMessage")}</div>
      </div>
    );
  }

  return (
    <div className="oc-list">
      {requests.length > 0 && (
        <>
          <div className="oc-list-title">{t("openChat.requestsTitle")}</div>
          {requests.map((request) => {
            const busy = answering.has(request.id);
            const sender = request.from?.nickname ?? "";
            return (
              <div key={request.id} className="oc-row oc-request" data-request-id={request.id}>
                <OpenChatAvatar url={request.from?.avatar_url} name={sender} size={44} />
                <span className="oc-row-body">
                  <span className="oc-row-name">{sender}</span>
                  <span className="oc-row-line">{t("openChat.dmFromFormat", { a: request.room.name })}</span>
                  <span className="oc-request-actions">
                    <button
                      type="button"
                      className="oc-small-button primary"
                      disabled={busy}
                      onClick={() => void accept(request.id)}
                    >
                      {t("openChat.accept")}
                    </button>
                    <button
                      type="button"
                      className="oc-small-button"
                      disabled={busy}
                      onClick={() => void decline(request.id)}
                    >
                      {t("openChat.decline")}
                    </button>
                    <button type="button" className="oc-small-button" onClick={() => void startReport(request.id)}>
                      {t("openChat.report")}
                    </button>
                  </span>
                </span>
              </div>
            );
          })}
          <div className="oc-list-hint">{t("openChat.requestsFooter")}</div>
        </>
      )}
      {dms.map((dm) => (
        <button
          key={dm.id}
          type="button"
          className={clsx("oc-row", selection?.id === dm.id && "selected")}
          data-dm-id={dm.id}
          onClick={() => onSelect({ kind: "dm", id: dm.id })}
        >
          <OpenChatAvatar url={dm.peer.avatar_url} name={dm.peer.nickname} size={44} />
          <span className="oc-row-body">
            <span className="oc-row-title">
              <span className="oc-row-name">{dm.peer.nickname}</span>
              {dm.closed && <OpenChatTag text={t("openChat.closedTag")} />}
            </span>
            {dm.origin.name !== "" && (
              <span className="oc-row-line">{t("openChat.dmFromFormat", { a: dm.origin.name })}</span>
            )}
          </span>
          {dm.unread_count > 0 && <span className="oc-unread">{dm.unread_count}</span>}
        </button>
      ))}
      {sentRequests.map((request) => (
        <div key={request.id} className="oc-row oc-waiting" data-request-id={request.id}>
          <OpenChatAvatar url={request.to?.avatar_url} name={request.to?.nickname ?? ""} size={44} />
          <span className="oc-row-body">
            <span className="oc-row-title">
              <span className="oc-row-name">{request.to?.nickname ?? ""}</span>
              <OpenChatTag text={t("openChat.sentWaiting")} />
            </span>
            <span className="oc-row-line">{t("openChat.dmFromFormat", { a: request.room.name })}</span>
          </span>
        </div>
      ))}
      {reporting !== null && (
        <ReportReasonDialog
          onClose={() => setReporting(null)}
          onPick={(reason, detail) => void sendReport(reporting, reason, detail)}
        />
      )}
    </div>
  );
}
