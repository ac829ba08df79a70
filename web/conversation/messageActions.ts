// What the message actions do once chosen, apart from drawing: deleting
// and hiding, stars with their rollback, pins, reactions, the in-place
// edit's save and blocking. Each step takes the few services it needs, so
// the tests hand in a table of answers instead of a server.
import { CONTACTS_CHANGED_EVENT } from "../app";
import { normalizeReaction, type Message, type Reaction } from "../server/records";
import { RpcError, type RpcParams, type RpcResult } from "../server/rpcCatalogue";
import type { Store } from "../widgets/createStore";
import type { DeleteRequest } from "./chatViewStore";
import { readMessages } from "./messageListState";

export type ActionMethod =
  | "updateMessage"
  | "deleteMessage"
  | "hideMessage"
  | "toggleReaction"
  | "pinMessage"
  | "unpinMessage"
  | "starMessage"
  | "unstarMessage"
  | "blockUser";

export type ActionRpc = <M extends ActionMethod>(method: M, params: RpcParams<M>) => Promise<RpcResult<M>>;

export type DeleteMode = "forAll" | "forMe";

/** Builds the delete request for the given ids (in list order) of the loaded messages. */
export function deleteRequestFor(
  ids: readonly string[],
  listed: (id: string) => Message | undefined,
  userId: string,
): DeleteRequest | null {
  if (ids.length === 0) return null;
  const senders = ids.map((id) => listed(id)?.sender_id);
  return {
    msgIds: [...ids],
    hasMine: senders.some((sender) => sender === userId),
    hasOther: senders.some((sender) => sender !== userId),
  };
}

/**
 * The server says the message is gone already (another device deleted it).
 * Only the status says so: a refusal whose text happens to contain "not
 * found" is a refusal, and the message stays.
 */
export function isAlreadyDeleted(error: unknown): boolean {
  return error instanceof RpcError && error.code === 404;
}

export interface DeleteDeps {
  rpc: ActionRpc;
  userId: string;
  /** The loaded message of that id, if it is still listed. */
  listed: (id: string) => Message | undefined;
  /** Takes it out of the list and out of the cache. */
  remove: (id: string) => Promise<void>;
}

/**
 * Deletes or hides the request's messages one after the other. "For
 * everyone" deletes the user's own and hides other people's, which nobody
 * but their sender may delete.
 */
export async function deleteMessages(mode: DeleteMode, request: DeleteRequest, deps: DeleteDeps): Promise<void> {
  for (const id of request.msgIds) {
    const message = deps.listed(id);
    if (message === undefined) continue;
    const forAll = mode === "forAll" && message.sender_id === deps.userId;
    try {
      if (forAll) await deps.rpc("deleteMessage", { message_id: id });
      else await deps.rpc("hideMessage", { message_id: id });
    } catch (error) {
      if (!isAlreadyDeleted(error)) {
        console.error("[Delete] the message could not be deleted:", id, error);
        continue;
      }
    }
    await deps.remove(id);
  }
}

/**
 * Stars or unstars a message at once on screen, then on the server; when
 * the server refuses, the set goes back to what it was before.
 */
export async function toggleStar(
  messageId: string,
  starred: Store<ReadonlySet<string>>,
  rpc: ActionRpc,
): Promise<void> {
  const before = starred.get();
  const adding = !before.has(messageId);
  const next = new Set(before);
  if (adding) next.add(messageId);
  else next.delete(messageId);
  starred.set(next);
  try {
    await rpc(adding ? "starMessage" : "unstarMessage", { message_id: messageId });
  } catch (error) {
    console.error("[Star] the star could not be changed:", messageId, error);
    starred.set((current) => {
      // Only this message goes back; other toggles made meanwhile stay.
      if (current.has(messageId) !== adding) return current;
      const restored = new Set(current);
      if (adding) restored.delete(messageId);
      else restored.add(messageId);
      return restored;
    });
  }
}

/** Every loaded message the server says is starred joins the set; loads never take ids out. */
export function withLoadedStars(
  starred: ReadonlySet<string>,
  messages: readonly Pick<Message, "id" | "is_starred">[],
): ReadonlySet<string> {
  const added = messages.filter((message) => message.is_starred && !starred.has(message.id));
  if (added.length === 0) return starred;
  return new Set([...starred, ...added.map((message) => message.id)]);
}

export interface PinDeps {
  rpc: ActionRpc;
  isPinned: (id: string) => boolean;
  setPinned: (pinned: Message[]) => void;
  /** Tells the user the pin was refused (the channel holds as many as it may). */
  pinRefused: () => void;
}

export async function togglePinnedMessage(messageId: string, deps: PinDeps): Promise<void> {
  const unpinning = deps.isPinned(messageId);
  try {
    const answer = await deps.rpc(unpinning ? "unpinMessage" : "pinMessage", { message_id: messageId });
    // An answer without its list says nothing of the pins: the bar keeps what it shows.
    if (!Array.isArray(answer.pinned)) {
      console.warn("[Pin] the answer carried no pinned list:", messageId);
      return;
    }
    deps.setPinned(readMessages(answer.pinned));
  } catch (error) {
    console.error("[Pin] the pinned list could not be changed:", messageId, error);
    if (!unpinning) deps.pinRefused();
  }
}

export async function applyReaction(
  messageId: string,
  emoji: string,
  rpc: ActionRpc,
  setReactions: (id: string, reactions: Reaction[]) => void,
): Promise<void> {
  try {
    const answer = await rpc("toggleReaction", { message_id: messageId, emoji });
    // A server may leave an empty list out of its answer: no list means no reactions left.
    const raw: unknown = answer.reactions;
    if (!Array.isArray(raw)) {
      setReactions(messageId, []);
      return;
    }
    setReactions(
      messageId,
      raw.map(normalizeReaction).filter((reaction) => reaction !== null),
    );
  } catch (error) {
    console.error("리액션 실패:", error);
  }
}

/**
 * The in-place edit's save: nothing for a blank text; no call when the
 * message is gone or the text did not change. The list keeps the old text
 * until the server's update push brings the new one.
 */
export async function saveEdit(
  messageId: string,
  text: string,
  listed: (id: string) => Message | undefined,
  rpc: ActionRpc,
): Promise<"blank" | "unchanged" | "saved" | "failed"> {
  const trimmed = text.trim();
  if (trimmed === "") return "blank";
  const message = listed(messageId);
  if (message === undefined || message.content === trimmed) return "unchanged";
  try {
    await rpc("updateMessage", { message_id: messageId, content: trimmed });
    return "saved";
  } catch (error) {
    console.error("[Edit] the message could not be saved:", messageId, error);
    return "failed";
  }
}

export async function blockUser(userId: string, rpc: ActionRpc, target: EventTarget = window): Promise<void> {
  try {
    await rpc("blockUser", { user_id: userId });
    target.dispatchEvent(new Event(CONTACTS_CHANGED_EVENT));
  } catch (error) {
    console.error("[Block] the user could not be blocked:", userId, error);
  }
}
