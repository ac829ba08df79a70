// The info panel of a group or public conversation: its board, pinning it to
// the top of the list, notifications, its name and photo and ownership for
// the owner, its media and its members with their roles.
import { Crown } from "@phosphor-icons/react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import type { Channel, ChannelMember, User } from "../server/records";
import { StorageClient } from "../server/storage";
import { open as openFileDialog } from "../shell/dialog";
import { readFile } from "../shell/fs";
import { firstGrapheme, memberAvatarUrl, untitledGroupName } from "../widgets/channelDisplayName";
import { Crop } from "../widgets/Crop";
import { useEscapeClose } from "../widgets/escapeStack";
import { PromptModal } from "../widgets/PromptModal";
import { SidePanel } from "../widgets/SidePanel";
import { isPinnedToTop, toggleChannelPin } from "./channelNotifications";
import { showAlert } from "./fileSendDeps";
import { laterPart } from "./laterParts";
import { leaveLabel, type Rpc } from "./leaveDecision";
import type { ConfirmRequest } from "./useConfirmRequest";
import { uploadChannelPhoto } from "./uploadChannelPhoto";
import "./ChannelInfoPanel.css";

const THUMBNAIL_PX = 80;
const PHOTO_EXTENSIONS = ["png", "jpg", "jpeg", "webp"];
const ADMIN_CROWN = "#f6ad14";
/** The media section shows while the media browser exists. */
const MediaBrowser = laterPart("MediaBrowser");

export interface ChannelInfoPanelProps {
  channel: Channel;
  currentUser: User;
  rpc: Rpc;
  notificationsOn: boolean;
  onSetNotifications: (on: boolean) => void;
  onClose: () => void;
  onLeave: () => void;
  onTransfer: () => void;
  /** Absent while there is no board screen. */
  onOpenBoard?: () => void;
  /** Absent while there is no profile screen. */
  onOpenProfile?: (user: User) => void;
  /** Absent while there is no invite screen. */
  onAddMember?: () => void;
  confirm: (request: ConfirmRequest) => void;
  reloadChannels: () => void;
}

function memberName(member: ChannelMember, unknown: string): string {
  return member.nickname || member.user?.nickname || unknown;
}

/** Asks the list (and so this panel) for fresh members on opening and whenever another channel is shown. */
function useChannelsChangedNotifier(channelId: string, reloadChannels: () => void): void {
  useEffect(() => reloadChannels(), [channelId, reloadChannels]);
}

export function ChannelInfoPanel(props: ChannelInfoPanelProps) {
  const { channel, currentUser, rpc, confirm, reloadChannels, onClose } = props;
  const { t } = useTranslation();
  const [naming, setNaming] = useState(false);
  const [cropBytes, setCropBytes] = useState<Uint8Array<ArrayBuffer> | null>(null);
  useEscapeClose(onClose, !naming && cropBytes === null);
  useChannelsChangedNotifier(channel.id, reloadChannels);

  const myId = currentUser.id;
  const self = channel.type === "self";
  const shared = channel.type === "group" || channel.type === "public";
  const owner = shared && channel.owner_id === myId;
  const currentName = channel.name.trim();

  const rename = (name: string) => {
    setNaming(false);
    if (name === currentName) return;
    rpc("updateChannel", { channel_id: channel.id, name }).catch((error: unknown) =>
      console.warn("[ChannelInfo] renaming failed:", error),
    );
  };

  const pickPhoto = async () => {
    try {
      const path = await openFileDialog({
        multiple: false,
        filters: [{ name: t("common.image"), extensions: PHOTO_EXTENSIONS }],
      });
      if (path !== null) setCropBytes(await readFile(path));
    } catch (error) {
      console.warn("[ChannelInfo] picking a photo failed:", error);
    }
  };

  const askRole = (member: ChannelMember) => {
    const admin = member.role === "admin";
    const name = member.nickname || member.user?.nickname || t("chatArea.thisMember");
    confirm({
      message: t(admin ? "chatArea.removeAdminConfirm" : "chatArea.assignAdminConfirm", { name }),
      confirmLabel: t(admin ? "chatArea.unassign" : "chatArea.assign"),
      danger: false,
      onConfirm: () =>
        void rpc("setMemberRole", { channel_id: channel.id, user_id: member.user_id, role: admin ? "member" : "admin" })
          .then(reloadChannels)
          .catch((error: unknown) => console.warn("[ChannelInfo] changing the role failed:", error)),
    });
  };

  const askKick = (member: ChannelMember) => {
    confirm({
      message: t("chatArea.kickMemberConfirm", { name: memberName(member, t("chatArea.thisMember")) }),
      confirmLabel: t("chatArea.kickMember"),
      danger: true,
      onConfirm: () =>
        void rpc("removeMember", { channel_id: channel.id, user_id: member.user_id })
          .then(reloadChannels)
          .catch((error: unknown) => console.warn("[ChannelInfo] removing the member failed:", error)),
    });
  };

  return (
    <SidePanel title={t("chatArea.channelInfo")} onClose={onClose}>
      <div className="channel-info-panel">
        {props.onOpenBoard !== undefined && (
          <div className="channel-info-panel-section">
            <button type="button" className="channel-info-action" onClick={props.onOpenBoard}>
              {"📋 " + t("common.board")}
            </button>
          </div>
        )}
        {!self && (
          <div className="channel-info-panel-section">
            <button
              type="button"
              className="channel-info-action channel-info-pin"
              onClick={() => void toggleChannelPin(rpc, channel, myId, reloadChannels)}
            >
              {"📌 " + t(isPinnedToTop(channel, myId) ? "chatArea.unpinChannel" : "chatArea.pinChannel")}
            </button>
          </div>
        )}
        {!self && (
          <div className="channel-info-panel-section channel-info-row">
            <span>{t("chatArea.notifications")}</span>
            <label className="toggle-switch">
              <input
                type="checkbox"
                className="channel-info-notifications"
                checked={props.notificationsOn}
                onChange={(event) => props.onSetNotifications(event.target.checked)}
              />
              <span className="toggle-slider" />
            </label>
          </div>
        )}
        {owner && (
          <div className="channel-info-panel-section">
            <button type="button" className="channel-info-action channel-info-rename" onClick={() => setNaming(true)}>
              {"✏️ " + t("chatArea.changeChannelName")}
            </button>
            <button type="button" className="channel-info-action channel-info-photo" onClick={() => void pickPhoto()}>
              {"🖼️ " + t("chatArea.changeChannelPhoto")}
            </button>
            <button type="button" className="channel-info-action channel-info-transfer" onClick={props.onTransfer}>
              {"👑 " + t("chatArea.transferOwnership")}
            </button>
          </div>
        )}
        {MediaBrowser !== null && (
          <div className="channel-info-panel-section">
            <div className="channel-info-title">{t("media.title")}</div>
            <MediaBrowser channelId={channel.id} />
          </div>
        )}
        <div className="channel-info-panel-section">
          <div className="channel-info-members-head">
            <span className="channel-info-title">{t("chatArea.membersCount", { count: channel.members.length })}</span>
            {shared && props.onAddMember !== undefined && (
              <button type="button" className="channel-info-add-member" onClick={props.onAddMember}>
                {t("chatArea.addMember")}
              </button>
            )}
          </div>
          {channel.members.map((member) => (
            <MemberRow
              key={member.user_id}
              member={member}
              channel={channel}
              myId={myId}
              manage={owner && member.user_id !== myId}
              onOpen={props.onOpenProfile}
              onRole={askRole}
              onKick={askKick}
            />
          ))}
        </div>
        {!self && (
          <div className="channel-info-panel-section">
            <button type="button" className="channel-leave-button" onClick={props.onLeave}>
              {leaveLabel(channel)}
            </button>
          </div>
        )}
      </div>
      {naming && (
        <PromptModal
          title={t("chatArea.changeChannelName")}
          defaultValue={channel.name}
          allowEmpty={channel.type === "group"}
          placeholder={channel.type === "group" ? untitledGroupName(channel, myId) : undefined}
          confirmLabel={t("common.save")}
          onSubmit={rename}
          onClose={() => setNaming(false)}
        />
      )}
      {cropBytes !== null && (
        <Crop
          bytes={cropBytes}
          onCancel={() => setCropBytes(null)}
          onDone={(jpeg) => {
            setCropBytes(null);
            void uploadChannelPhoto(jpeg, channel.id, { rpc, alert: showAlert }).then(
              (done) => done && reloadChannels(),
            );
          }}
        />
      )}
    </SidePanel>
  );
}

interface MemberRowProps {
  member: ChannelMember;
  channel: Channel;
  myId: string;
  /** The user owns the channel and this is someone else. */
  manage: boolean;
  onOpen: ((user: User) => void) | undefined;
  onRole: (member: ChannelMember) => void;
  onKick: (member: ChannelMember) => void;
}

function MemberRow({ member, channel, myId, manage, onOpen, onRole, onKick }: MemberRowProps) {
  const { t } = useTranslation();
  const name = memberName(member, t("common.unknown"));
  const avatar = memberAvatarUrl(member);
  const isOwner = member.user_id === channel.owner_id;
  const isAdmin = member.role === "admin" && !isOwner;
  const user = member.user;
  const open = onOpen !== undefined && user !== null ? () => onOpen(user) : undefined;
  return (
    <div
      className="channel-info-member"
      data-user-id={member.user_id}
      role={open === undefined ? undefined : "button"}
      onClick={open}
    >
      <div className="channel-info-member-avatar">
        {avatar === null ? (
          firstGrapheme(name) || "?"
        ) : (
          <img src={StorageClient.client().getThumbnailUrl(avatar, THUMBNAIL_PX)} alt="" draggable={false} />
        )}
      </div>
      <span className="channel-info-member-name">
        {name}
        {member.user_id === myId && ` (${t("chatArea.me")})`}
      </span>
      {isOwner && <span className="channel-info-badge owner">{t("common.owner")}</span>}
      {isAdmin && <span className="channel-info-badge admin">{t("common.admin")}</span>}
      {manage && !isOwner && (
        <button
          type="button"
          className="channel-info-role"
          title={t(isAdmin ? "chatArea.removeAdmin" : "chatArea.assignAdmin")}
          onClick={(event) => {
            event.stopPropagation();
            onRole(member);
          }}
        >
          <Crown size={18} weight={isAdmin ? "fill" : "regular"} color={isAdmin ? ADMIN_CROWN : undefined} />
        </button>
      )}
      {manage && channel.type !== "direct" && (
        <button
          type="button"
          className="channel-info-kick"
          title={t("chatArea.kickMember")}
          onClick={(event) => {
            event.stopPropagation();
            onKick(member);
          }}
        >
          ✕
        </button>
      )}
    </div>
  );
}
