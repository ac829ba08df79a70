// Redeeming the invite code that waits in local storage, and telling the
// page the outcome through the in-page events.
import type { AppContext } from "../appContext";
import { parseInviteCode } from "./inviteCode";

export const PENDING_INVITE_KEY = "pendingInviteCode";
export const INVITE_RESULT_EVENT = "halvoren:inviteResult";
export const CONTACTS_CHANGED_EVENT = "halvoren:contactsChanged";

/** The text keys of the catalogue's `inviteResult` group that an outcome shows. */
export type InviteOutcomeKey = "self" | "tenantAlready" | "tenantJoined" | "friendAlready" | "friendAdded" | "failed";

export type InviteResultDetail = { key: InviteOutcomeKey; channelId: string } | { key: "failed"; message: string };

/** What the server's answer means for the user, and the new friend's conversation when there is one. */
export function inviteOutcome(answer: { type?: unknown; status?: unknown; channel_id?: unknown }): {
  key: InviteOutcomeKey;
  channelId: string;
} {
  const type = textOf(answer.type);
  const status = textOf(answer.status);
  let key: InviteOutcomeKey;
  if (status === "self") key = "self";
  else if (type === "tenant") key = status === "already" ? "tenantAlready" : "tenantJoined";
  else key = status === "already" ? "friendAlready" : "friendAdded";
  const channelId =
    type === "friend" && status !== "self" && typeof answer.channel_id === "string" ? answer.channel_id : "";
  return { key, channelId };
}

/** The error's message as the user reads it: without the "RPC Error <code>:" the client puts in front. */
export function failureMessage(error: unknown): string {
  return error instanceof Error ? error.message.replace(/^RPC Error \d+:\s*/, "") : "";
}

/** A server value read as text; objects and lists are no text. */
function textOf(value: unknown): string {
  if (typeof value === "string") return value;
  return typeof value === "number" || typeof value === "boolean" ? String(value) : "";
}

/** Keeps the code from a link until it has been tried; redeems it at once when the server is reachable. */
export function handleInviteLink(app: AppContext, text: string): void {
  const code = parseInviteCode(text);
  if (code === null || code === "") return;
  localStorage.setItem(PENDING_INVITE_KEY, code);
  if (app.services.realtime.isConnected) void redeemPendingInvite(app);
}

// One redemption per code at a time: a link that arrives as the socket
// connects reaches both the link handler and the connected steps, and a
// second call for the same code would be answered "already".
const inFlight = new Map<string, Promise<void>>();

export function redeemPendingInvite(app: AppContext): Promise<void> {
  const code = localStorage.getItem(PENDING_INVITE_KEY);
  if (code === null) return Promise.resolve();
  const running = inFlight.get(code);
  if (running !== undefined) return running;
  const attempt = redeem(app, code).finally(() => inFlight.delete(code));
  inFlight.set(code, attempt);
  return attempt;
}

async function redeem(app: AppContext, code: string): Promise<void> {
  let detail: InviteResultDetail;
  try {
    const answer = await app.services.realtime.rpc("redeemInvite", { code });
    dropPending(code);
    detail = inviteOutcome(answer);
  } catch (error) {
    dropPending(code);
    console.error("redeem invite failed:", error);
    detail = { key: "failed", message: failureMessage(error) };
  }
  if (!("message" in detail)) window.dispatchEvent(new Event(CONTACTS_CHANGED_EVENT));
  window.dispatchEvent(new CustomEvent<InviteResultDetail>(INVITE_RESULT_EVENT, { detail }));
}

/** Tried once, whatever the outcome; a code stored by a newer link meanwhile waits for its own turn. */
function dropPending(code: string): void {
  if (localStorage.getItem(PENDING_INVITE_KEY) === code) localStorage.removeItem(PENDING_INVITE_KEY);
}
