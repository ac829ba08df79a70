// The warning above a direct chat with someone who is not a contact, with
// adding them, blocking and reporting at hand.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import type { Channel } from "../server/records";
import { showAlert } from "./fileSendDeps";
import type { Rpc } from "./leaveDecision";
import { addPeerAsContact, isKnownPeer } from "./nonContact";

export interface NonContactBannerProps {
  channel: Channel;
  peerId: string;
  tenantId: string;
  rpc: Rpc;
  onBlock: (userId: string) => void;
  /** Absent while there is no report screen. */
  onReport?: (userId: string) => void;
}

/** The members of the channel as one key, so a change of them checks again. */
function membersKey(channel: Channel): string {
  return channel.members.map((member) => member.user_id).join(",");
}

export function NonContactBanner({ channel, peerId, tenantId, rpc, onBlock, onReport }: NonContactBannerProps) {
  const { t } = useTranslation();
  const [shown, setShown] = useState(false);
  const [canAdd, setCanAdd] = useState(true);
  const [adding, setAdding] = useState(false);
  const members = membersKey(channel);

  useEffect(() => {
    // An answer for a conversation or workspace no longer open is dropped.
    let current = true;
    isKnownPeer(rpc, peerId, tenantId).then(
      (known) => {
        if (current) setShown(!known);
      },
      (error: unknown) => {
        console.warn("[NonContactBanner] contact check failed:", error);
        if (current) setShown(false);
      },
    );
    return () => {
      current = false;
    };
  }, [rpc, peerId, tenantId, members]);

  if (!shown) return null;

  const add = () => {
    setAdding(true);
    void addPeerAsContact(rpc, peerId).then((outcome) => {
      setAdding(false);
      if (outcome.kind === "added") {
        setShown(false);
        return;
      }
      if (outcome.refused) setCanAdd(false);
      showAlert(outcome.alert);
    });
  };

  return (
    <div className="non-friend-banner">
      <span className="non-friend-banner-text">{t("chatArea.nonContactChat")}</span>
      <div className="non-friend-banner-actions">
        {canAdd && (
          <button type="button" className="banner-add" disabled={adding} onClick={add}>
            {adding ? t("chatArea.addingContact") : t("chatArea.addContact")}
          </button>
        )}
        <button type="button" className="banner-block" onClick={() => onBlock(peerId)}>
          {t("profile.block")}
        </button>
        {onReport !== undefined && (
          <button type="button" className="banner-report" onClick={() => onReport(peerId)}>
            {t("profile.report")}
          </button>
        )}
      </div>
    </div>
  );
}
