// Channel messages and open-chat banners.
import { i18n } from "../../appearance/i18n";
import type { RpcPushes } from "../../server/rpcCatalogue";
import { channelDisplayName } from "../../widgets/channelDisplayName";
import { PERSONAL_TENANT_ID } from "../appContext";
import { NOTHING, firstText, type NotifySituation, type PushDecision } from "./decision";
import { notificationEnabled } from "./gates";

const MESSAGE_TYPE_TEXT_KEYS: Readonly<Record<string, string>> = {
  image: "app.photoMessage",
  album: "app.photoMessage",
  video: "app.videoMessage",
  file: "app.fileMessage",
  e2e: "app.encryptedMessage",
};

const OPEN_CHAT_TYPE_TEXT_KEYS: Readonly<Record<string, string>> = {
  image: "app.photoMessage",
  album: "app.photoMessage",
  sticker: "openChat.sticker",
  poll: "openChat.poll",
};

function messageText(keys: Readonly<Record<string, string>>, type: string | undefined, content: string | undefined) {
  const key = type === undefined ? undefined : keys[type];
  return key === undefined ? (content ?? "") : i18n.t(key);
}

export function decideMessageNew(payload: RpcPushes["message.new"], situation: NotifySituation): PushDecision {
  const { message } = payload;
  const myId = situation.user?.id;
  if (message === undefined || message.type === "system") return NOTHING;
  const senderId = message.sender_id ?? message.sender?.id;
  if (myId !== undefined && senderId === myId) return NOTHING;

  const channel = situation.channels.find((listed) => listed.id === message.channel_id);
  const muted = channel?.my_settings.notification === "none";
  const openOnScreen =
    situation.active && message.channel_id !== undefined && message.channel_id === situation.openChannelId;
  if (muted || openOnScreen || !notificationEnabled(situation.user, "notif_chat")) return { sound: true };

  const sender = firstText(i18n.t("common.unknown"), message.sender?.nickname);
  const text = messageText(MESSAGE_TYPE_TEXT_KEYS, message.type, message.content);
  const group = channel !== undefined && channel.type !== "direct";
  const workspaceId = firstText(PERSONAL_TENANT_ID, payload.tenant_id);
  return {
    sound: true,
    inApp: situation.active,
    item: {
      id: `msg-${message.id ?? ""}`,
      title: group ? channelDisplayName(channel, myId) : sender,
      body: group ? `${sender}: ${text}` : text,
      open: {
        kind: "channel",
        channelId: message.channel_id ?? "",
        ...(workspaceId === situation.currentWorkspaceId ? {} : { workspaceId }),
      },
    },
  };
}

export function decideOpenChatBanner(payload: RpcPushes["open_chat.banner"], situation: NotifySituation): PushDecision {
  if (!notificationEnabled(situation.user, "notif_chat")) return NOTHING;
  if (payload.kind === "request" && payload.request_id) {
    return {
      sound: false,
      inApp: situation.active,
      item: {
        id: `ocr-${payload.request_id}`,
        title: firstText(i18n.t("common.unknown"), payload.sender_name),
        body: i18n.t("openChat.requestNotif", { a: payload.room_name ?? "" }),
        open: { kind: "openChatRequests" },
      },
    };
  }
  const { message, room_id: roomId } = payload;
  if (!message?.id || !roomId) return NOTHING;
  if (situation.active && roomId === situation.openChatRoomId) return NOTHING;

  const sender = firstText(i18n.t("common.unknown"), payload.sender_name, message.sender?.nickname);
  const text = messageText(OPEN_CHAT_TYPE_TEXT_KEYS, message.type, message.content);
  const roomTitle = payload.is_dm === true ? "" : (payload.room_name ?? "");
  return {
    sound: true,
    inApp: situation.active,
    item: {
      id: `oc-${message.id}`,
      title: roomTitle || sender,
      body: roomTitle ? `${sender}: ${text}` : text,
      open: { kind: "openChatRoom", roomId },
    },
  };
}
