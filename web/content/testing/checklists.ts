// Checklist messages and a recording conversation for the checklist tests,
// built through the records' own normalisers. Test-only.
import type { ListedMessage, OpenMessageList } from "../../conversation";
import { normalizeMessage, normalizeUser, type Message } from "../../server/records";
import type { RpcMethods } from "../../server/rpcCatalogue";
import { channel } from "../../widgets/testing/channels";
import type { ContentActionsDeps } from "../contentActions";

export const CREATOR = "u-creator";
export const MEMBER = "u-member";

/** A checklist message of CREATOR's; `metadata` members replace the defaults. */
export function checklistMessage(metadata: Record<string, unknown> = {}, id = "m-1"): Message {
  const message = normalizeMessage({
    id,
    channel_id: "c-1",
    sender_id: CREATOR,
    type: "checklist",
    content: "Groceries",
    created_at: "2026-01-01T00:00:00.000Z",
    metadata: {
      title: "Groceries",
      items: [
        { id: "i-1", text: "milk" },
        { id: "i-2", text: "bread" },
      ],
      checks: {},
      completed: false,
      created_by: CREATOR,
      anyone_can_edit: false,
      ...metadata,
    },
  });
  if (message === null) throw new Error("the fixture message did not normalise");
  return message;
}

export interface RpcCallRecord {
  method: keyof RpcMethods;
  params: unknown;
}

export interface RecordingConversation {
  deps: ContentActionsDeps;
  calls: RpcCallRecord[];
  /** The listed messages as the list holds them now. */
  listed: () => readonly ListedMessage[];
  announced: Message[];
}

/**
 * Deps over a list holding `messages`, signed in as `userId`; `answer`
 * answers each call (a rejection makes it fail).
 */
export function recordingConversation(
  userId: string,
  messages: Message[],
  answer: (method: keyof RpcMethods, params: unknown) => Promise<unknown> = () => Promise.resolve({}),
): RecordingConversation {
  let current: readonly ListedMessage[] = messages;
  const calls: RpcCallRecord[] = [];
  const announced: Message[] = [];
  const list: OpenMessageList = {
    openChannelId: () => "c-1",
    editMessages: (edit) => {
      current = edit(current);
    },
  };
  const user = normalizeUser({ id: userId, nickname: userId });
  if (user === null) throw new Error("the fixture user did not normalise");
  const deps: ContentActionsDeps = {
    channel: channel("group"),
    currentUser: user,
    rpc: (method, params) => {
      calls.push({ method, params });
      return answer(method, params) as never;
    },
    list,
    announceSent: (message) => announced.push(message),
    scrollToEnd: () => undefined,
    playSentSound: () => undefined,
  };
  return { deps, calls, listed: () => current, announced };
}
