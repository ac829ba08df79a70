// Refusing DM requests, and the people the user blocked.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatBlock } from "../../server/featureRecords";
import { OpenChatAvatar } from "../OpenChatAvatar";
import { openChatStore, useOpenChatStore } from "../store";
import { OpenChatModal } from "./OpenChatModal";

export interface OpenChatSettingsDialogProps {
  onClose: () => void;
}

export function OpenChatSettingsDialog({ onClose }: OpenChatSettingsDialogProps) {
  const { t } = useTranslation();
  const requestsOff = useOpenChatStore().status?.requests_off === true;
  const [blocks, setBlocks] = useState<OpenChatBlock[] | null>(null);

  useEffect(() => {
    let current = true;
    void openChatStore.blockList().then((list) => {
      if (current) setBlocks(list);
    });
    return () => {
      current = false;
    };
  }, []);

  const unblock = async (block: OpenChatBlock) => {
    if (await openChatStore.unblock(block.id)) {
      setBlocks((list) => list?.filter((entry) => entry.id !== block.id) ?? null);
    }
  };

  return (
    <OpenChatModal title={t("openChat.settings")} onClose={onClose} className="oc-settings">
      <label className="oc-switch-row">
        <span>{t("openChat.requestsOffToggle")}</span>
        <span className="toggle-switch">
          <input
            type="checkbox"
            checked={requestsOff}
            onChange={(event) => void openChatStore.setRequestsOff(event.target.checked)}
          />
          <span className="toggle-slider" />
        </span>
      </label>
      <p className="oc-hint">{t("openChat.requestsOffHint")}</p>
      <h4 className="oc-section-title">{t("openChat.blockedPeople")}</h4>
      {blocks !== null && blocks.length === 0 && <p className="oc-empty">{t("openChat.blockedEmpty")}</p>}
      {blocks !== null && blocks.length > 0 && (
        <ul className="oc-block-list">
          {blocks.map((block) => (
            <li key={block.id} className="oc-member-row oc-block-row">
              <OpenChatAvatar name={block.nickname} size={36} />
              <span className="oc-member-text">
                <span className="oc-member-name">{block.nickname}</span>
                <span className="oc-member-sub">{block.room_name}</span>
              </span>
              <button type="button" className="modal-btn oc-unblock" onClick={() => void unblock(block)}>
                {t("openChat.unblock")}
              </button>
            </li>
          ))}
        </ul>
      )}
    </OpenChatModal>
  );
}
