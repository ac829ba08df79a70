// Create a public room in the current workspace.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp, type Tab } from "../app";
import { normalizeChannel } from "../server/records";
import type { CreateChannelParams } from "../server/rpcCatalogue";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";
import "../styles/dialogs.css";
import { useAnswerGate } from "./latestAnswer";

export interface CreatePublicChannelDialogProps {
  /** The space the room is created in; after a switch the new room is not opened in another. */
  currentTenantId: string;
  onClose: () => void;
  onRefreshChannels: () => Promise<void>;
  onSelectChannel: (id: string) => void;
  onTabChange: (tab: Tab) => void;
}

/** What `createChannel` is sent: no description at all when it is blank. */
export function publicChannelParams(name: string, description: string): CreateChannelParams {
  const trimmedDescription = description.trim();
  return trimmedDescription === ""
    ? { type: "public", name: name.trim() }
    : { type: "public", name: name.trim(), description: trimmedDescription };
}

export function CreatePublicChannelDialog({
  currentTenantId,
  onClose,
  onRefreshChannels,
  onSelectChannel,
  onTabChange,
}: CreatePublicChannelDialogProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  // Closing the dialog or leaving the space drops what a late answer would open.
  const gate = useAnswerGate(currentTenantId);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [busy, setBusy] = useState(false);
  useEscapeClose(onClose);

  const blocked = busy || name.trim() === "";

  const create = async () => {
    if (blocked) return;
    setBusy(true);
    const ticket = gate.begin(currentTenantId);
    try {
      const created = normalizeChannel(await realtime.rpc("createChannel", publicChannelParams(name, description)));
      await onRefreshChannels();
      if (!ticket.current()) return;
      if (created !== null) onSelectChannel(created.id);
      onTabChange("chats");
      setName("");
      setDescription("");
      onClose();
    } catch (error) {
      console.error("Failed to create public channel:", error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content create-public-channel" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t("sidebar.createPublicChannel")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        <div className="modal-body">
          <input
            type="text"
            className="modal-input"
            value={name}
            placeholder={t("common.channelName")}
            aria-label={t("common.channelName")}
            autoFocus
            onChange={(event) => setName(event.target.value)}
          />
          <input
            type="text"
            className="modal-input"
            value={description}
            placeholder={t("sidebar.channelDescOptional")}
            aria-label={t("sidebar.channelDescOptional")}
            onChange={(event) => setDescription(event.target.value)}
          />
          <div className="modal-actions">
            <button type="button" className="modal-btn cancel" onClick={onClose}>
              {t("common.cancel")}
            </button>
            <button type="button" className="modal-btn primary" disabled={blocked} onClick={() => void create()}>
              {busy ? t("common.creating") : t("sidebar.create")}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
