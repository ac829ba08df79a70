// The pushes that tell the user something arrived: the "received" sound,
// then a toast or a desktop notification, from one look at the window.
import { playReceivedSound } from "../../appearance/soundEffects";
import type { PushFrame } from "../../server/rpcCatalogue";
import { goToChats, openOpenChatRequests, openOpenChatRoom, selectChannel } from "../workspaces";
import { effectiveOpenChannelId, effectiveOpenChatRoomId, type AppContext, type ToastItem } from "../appContext";
import { decideBoardArticle, decideBoardComment } from "./boardDecisions";
import { decideMessageNew, decideOpenChatBanner } from "./chatDecisions";
import type { NoticeItem, NotifySituation, OpenTarget, PushDecision } from "./decision";
import { pageNotifier, type DesktopNotifier } from "./desktopNotifier";
import { notifyUser } from "./notifyUser";
import { isWindowActive } from "./windowActivity";

export const NOTIFYING_PUSHES = [
  "message.new",
  "open_chat.banner",
  "board.comment.created",
  "board.article.created",
] as const;

/** The decision for one of the notifying pushes; null for every other push. */
export function decidePush(frame: PushFrame, situation: NotifySituation): PushDecision | null {
  switch (frame.type) {
    case "message.new":
      return decideMessageNew(frame.payload, situation);
    case "open_chat.banner":
      return decideOpenChatBanner(frame.payload, situation);
    case "board.comment.created":
      return decideBoardComment(frame.payload, situation);
    case "board.article.created":
      return decideBoardArticle(frame.payload, situation);
    default:
      return null;
  }
}

export function situationOf(app: AppContext, active: boolean): NotifySituation {
  const view = app.stores.view.get();
  return {
    user: app.stores.session.get().user,
    channels: app.stores.channels.get().channels,
    currentWorkspaceId: app.stores.workspace.get().currentId,
    openChannelId: effectiveOpenChannelId(view),
    openChatRoomId: effectiveOpenChatRoomId(view),
    active,
  };
}

function openAction(app: AppContext, target: OpenTarget): () => void {
  switch (target.kind) {
    case "channel":
      return () => void goToChats(app, () => selectChannel(app, target.channelId), target.workspaceId);
    case "openChatRoom":
      return () => void openOpenChatRoom(app, target.roomId);
    case "openChatRequests":
      return () => void openOpenChatRequests(app);
  }
}

function toastItem(app: AppContext, item: NoticeItem): ToastItem {
  const { open, ...shown } = item;
  return open === undefined ? shown : { ...shown, onOpen: openAction(app, open) };
}

const NOTIFYING: ReadonlySet<string> = new Set(NOTIFYING_PUSHES);

export async function notifyForPush(
  app: AppContext,
  frame: PushFrame,
  notifier: DesktopNotifier = pageNotifier,
): Promise<void> {
  if (!NOTIFYING.has(frame.type)) return;
  const active = await isWindowActive();
  const decision = decidePush(frame, situationOf(app, active));
  if (decision === null) return;
  if (decision.sound) void playReceivedSound();
  if (decision.item === undefined) return;
  await notifyUser(app, toastItem(app, decision.item), decision.inApp, { active, notifier });
}
