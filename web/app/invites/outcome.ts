// What the user sees after a redemption: the new friend's conversation, or
// a toast with the outcome.
import { i18n } from "../../appearance/i18n";
import { PERSONAL_TENANT_ID, type AppContext } from "../appContext";
import { pushToast } from "../notifications";
import { goToChats, selectChannel } from "../workspaces";
import { INVITE_RESULT_EVENT, type InviteResultDetail } from "./redemption";

export const INVITE_TOAST_ID = "invite-result";

/**
 * Opens the channel in the chats tab, in the personal workspace (where
 * direct conversations live). False when it is already the one shown.
 */
export function openInviteChannel(app: AppContext, channelId: string): boolean {
  const view = app.stores.view.get();
  if (view.tab === "chats" && view.selectedChannelId === channelId) return false;
  const inPersonal = app.stores.workspace.get().currentId === PERSONAL_TENANT_ID;
  void goToChats(app, () => selectChannel(app, channelId), inPersonal ? undefined : PERSONAL_TENANT_ID);
  return true;
}

export function showInviteResult(app: AppContext, detail: InviteResultDetail): void {
  if ("channelId" in detail && detail.channelId !== "" && openInviteChannel(app, detail.channelId)) return;
  const message = "message" in detail ? detail.message : "";
  pushToast(app, {
    id: INVITE_TOAST_ID,
    title: i18n.t("inviteResult.title"),
    body: message !== "" ? message : i18n.t(`inviteResult.${detail.key}`),
  });
}

function isInviteResult(value: unknown): value is InviteResultDetail {
  if (typeof value !== "object" || value === null) return false;
  const { key, channelId, message } = value as Record<string, unknown>;
  return typeof key === "string" && (typeof channelId === "string" || typeof message === "string");
}

/** Shows every "halvoren:inviteResult" of the page; answers the stop. */
export function listenForInviteResults(app: AppContext): () => void {
  const onResult = (event: Event) => {
    const detail: unknown = event instanceof CustomEvent ? event.detail : undefined;
    if (isInviteResult(detail)) showInviteResult(app, detail);
  };
  window.addEventListener(INVITE_RESULT_EVENT, onResult);
  return () => window.removeEventListener(INVITE_RESULT_EVENT, onResult);
}
