// Forwarding a message: the user picks one of the workspace's other
// conversations and the message goes there with its storage-hosted files
// and its text, marked as forwarded. A failed send says so and keeps the
// dialog open for another try.
import clsx from "clsx";
import { useEffect, useId, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import { i18n } from "../appearance/i18n";
import { readList } from "../server/jsonRead";
import { normalizeChannel, normalizeMessage, PERSONAL_TENANT_ID, type Channel, type Message } from "../server/records";
import { getDeviceId } from "../server/tokens";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { ChannelAvatar } from "../widgets/ChannelAvatar";
import { useDialogFocus } from "../widgets/dialogFocus";
import { channelDisplayName } from "../widgets/channelDisplayName";
import { useEscapeClose } from "../widgets/escapeStack";
import { showAlert } from "./fileSendDeps";
import { forwardParams, storageBase } from "./forwardFiles";
import { filterTargets, forwardTargets, forwardTypeKey } from "./forwardTargets";
import { pendingSendStore } from "./pendingSends";
import "../styles/dialogs.css";
import "./ForwardDialog.css";

export interface ForwardDialogProps {
  message: Message;
  currentChannelId: string;
  currentUserId: string;
  onClose: () => void;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function ForwardDialog({ message, currentChannelId, currentUserId, onClose }: ForwardDialogProps) {
  const { t } = useTranslation();
  const app = useApp();
  const realtime = app.services.realtime;
  const tenantId = app.stores.workspace.get().currentId || PERSONAL_TENANT_ID;
  const [channels, setChannels] = useState<Channel[]>([]);
  const [filter, setFilter] = useState("");
  // The channel the message is on its way to: every choice waits, and that one says it is sending.
  const [sendingTo, setSendingTo] = useState<string | null>(null);
  const sending = sendingTo !== null;
  const focusBox = useDialogFocus();
  const titleId = useId();
  useEscapeClose(onClose);

  useEffect(() => {
    let live = true;
    const deviceId = getDeviceId();
    realtime
      .rpc("getChannels", deviceId === null ? { tenant_id: tenantId } : { tenant_id: tenantId, device_id: deviceId })
      .then(
        (answer) => {
          if (live) setChannels(forwardTargets(readList(answer.channels, normalizeChannel), currentChannelId));
        },
        (error: unknown) => console.error("[Forward] channels not loaded:", error),
      );
    return () => {
      live = false;
    };
  }, [realtime, tenantId, currentChannelId]);

  const shown = useMemo(() => filterTargets(channels, filter, currentUserId), [channels, filter, currentUserId]);

  const forwardTo = async (target: Channel) => {
    const params = forwardParams(message, target.id, storageBase());
    if (params === null) {
      // Nothing of the message can be sent on; an empty text would be noise.
      onClose();
      return;
    }
    setSendingTo(target.id);
    try {
      const stored = normalizeMessage(await realtime.rpc("sendMessage", params));
      if (stored !== null && stored.id !== "") pendingSendStore.emitMessageSent(target.id, stored);
      onClose();
    } catch (error) {
      console.error("[Forward] send failed:", error);
      showAlert(i18n.t("chatArea.forwardFailed", { error: errorText(error) }));
    } finally {
      setSendingTo(null);
    }
  };

  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div
        ref={focusBox}
        className="modal-content forward-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <div className="modal-header">
          <h3 id={titleId}>{t("chatArea.selectForwardTarget")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="forward-filter">
          <input
            className="modal-input"
            value={filter}
            placeholder={t("chatArea.searchPlaceholder")}
            onChange={(event) => setFilter(event.target.value)}
            autoFocus
          />
        </div>
        <div className="forward-channel-list" aria-busy={sending}>
          {shown.length === 0 ? (
            <div className="forward-empty">{t("chatArea.noChannels")}</div>
          ) : (
            shown.map((channel) => (
              <button
                key={channel.id}
                type="button"
                className={clsx("forward-channel-item", channel.id === sendingTo && "sending")}
                data-channel-id={channel.id}
                disabled={sending}
                onClick={() => void forwardTo(channel)}
              >
                <ChannelAvatar channel={channel} currentUserId={currentUserId} className="forward-avatar" />
                <span className="forward-channel-name">{channelDisplayName(channel, currentUserId)}</span>
                <span className="forward-channel-type">
                  {channel.id === sendingTo ? t("chatArea.sendingStatus") : t(forwardTypeKey(channel))}
                </span>
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
