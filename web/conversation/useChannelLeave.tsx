// Leaving or deleting the open conversation, from the header's menu or the
// info panel, with the owner's choice between handing it over and deleting
// it, and the hand-over on its own from the panel.
import { useCallback, useMemo, useState, type ReactNode } from "react";

import { i18n } from "../appearance/i18n";
import type { Channel, ChannelMember } from "../server/records";
import { ask as askNative } from "../shell/dialog";
import { showAlert } from "./fileSendDeps";
import { fetchBoardDeleteAck, leaveLabel, leaveStep, needsBoardAck, type Rpc } from "./leaveDecision";
import { OwnerLeaveDialog } from "./OwnerLeaveDialog";
import { transferName, TransferOwnershipDialog } from "./TransferOwnershipDialog";
import type { ConfirmRequest } from "./useConfirmRequest";

export interface ChannelLeaveDeps {
  channel: Channel;
  myId: string;
  rpc: Rpc;
  /** Leaves through the root (its own `removeMember`), which closes the view. */
  onLeaveChannel: (channelId: string) => void;
  confirm: (request: ConfirmRequest) => void;
  closeInfoPanel: () => void;
  reloadChannels: () => void;
}

export interface ChannelLeave {
  leaveOrDelete: () => void;
  /** The hand-over dialog; `leaveAfter` leaves once it is done. */
  openTransfer: (leaveAfter: boolean) => void;
  layer: ReactNode;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useChannelLeave(deps: ChannelLeaveDeps): ChannelLeave {
  const { channel, myId, rpc, onLeaveChannel, confirm, closeInfoPanel, reloadChannels } = deps;
  const [ownerDialog, setOwnerDialog] = useState(false);
  const [transfer, setTransfer] = useState<{ leaveAfter: boolean } | null>(null);
  const channelId = channel.id;

  const leaveOrDelete = useCallback(() => {
    void (async () => {
      const ack = needsBoardAck(channel, myId) ? await fetchBoardDeleteAck(rpc, channelId) : null;
      const step = leaveStep(channel, myId, ack);
      if (step.kind === "ownerDialog") {
        setOwnerDialog(true);
        return;
      }
      if (step.kind === "confirmDelete") {
        confirm({
          title: i18n.t("chatArea.deleteLastMemberTitle"),
          message: i18n.t("chatArea.deleteLastMemberConfirm"),
          confirmLabel: leaveLabel(channel),
          danger: true,
          ...(step.ack === null ? {} : { requireCheck: step.ack }),
          onConfirm: () => onLeaveChannel(channelId),
        });
        return;
      }
      const yes = await askNative(step.message, {
        title: step.title,
        kind: "warning",
        okLabel: step.okLabel,
        cancelLabel: i18n.t("common.cancel"),
      }).catch((error: unknown) => {
        console.warn("[ChatHeader] the leave question could not be shown:", error);
        return false;
      });
      if (yes) onLeaveChannel(channelId);
    })();
  }, [channel, channelId, myId, rpc, confirm, onLeaveChannel]);

  const deleteRoom = useCallback(() => {
    setOwnerDialog(false);
    void (async () => {
      const ack = await fetchBoardDeleteAck(rpc, channelId);
      confirm({
        title: i18n.t("chatArea.deleteRoomConfirmTitle"),
        message: i18n.t("chatArea.deleteRoomConfirmMessage"),
        confirmLabel: i18n.t("chatArea.deleteRoom"),
        danger: true,
        ...(ack === null ? {} : { requireCheck: ack }),
        onConfirm: () => {
          // The channel leaves the list through the server's "channel.removed".
          rpc("deleteChannel", { channel_id: channelId })
            .then(closeInfoPanel)
            .catch((error: unknown) => {
              console.warn("[ChatHeader] deleting the chat failed:", error);
              showAlert(i18n.t("common.deleteFailed"));
            });
        },
      });
    })();
  }, [rpc, channelId, confirm, closeInfoPanel]);

  const chooseOwner = useCallback(
    (member: ChannelMember, leaveAfter: boolean) => {
      setTransfer(null);
      confirm({
        title: i18n.t("chatArea.transferOwnership"),
        message: i18n.t("chatArea.transferOwnershipConfirm", { name: transferName(member) }),
        confirmLabel: i18n.t("chatArea.transferOwnership"),
        danger: true,
        onConfirm: () => {
          rpc("transferOwnership", { channel_id: channelId, new_owner_id: member.user_id })
            .then(() => (leaveAfter ? onLeaveChannel(channelId) : reloadChannels()))
            .catch((error: unknown) => {
              console.warn("[ChatHeader] handing over the chat failed:", error);
              showAlert(i18n.t("chatArea.transferFailed", { error: errorText(error) }));
            });
        },
      });
    },
    [rpc, channelId, confirm, onLeaveChannel, reloadChannels],
  );

  const openTransfer = useCallback((leaveAfter: boolean) => {
    setOwnerDialog(false);
    setTransfer({ leaveAfter });
  }, []);

  const layer = useMemo(
    () => (
      <>
        {ownerDialog && (
          <OwnerLeaveDialog
            title={leaveLabel(channel)}
            onTransfer={() => openTransfer(true)}
            onDelete={deleteRoom}
            onClose={() => setOwnerDialog(false)}
          />
        )}
        {transfer !== null && (
          <TransferOwnershipDialog
            channel={channel}
            myId={myId}
            onChoose={(member) => chooseOwner(member, transfer.leaveAfter)}
            onClose={() => setTransfer(null)}
          />
        )}
      </>
    ),
    [ownerDialog, transfer, channel, myId, openTransfer, deleteRoom, chooseOwner],
  );

  return { leaveOrDelete, openTransfer, layer };
}
