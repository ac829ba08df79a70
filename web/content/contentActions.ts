// What the content renderers and editors may do to the open conversation:
// call the server, change a listed message in place, list a message the
// user has just created, and scroll the list's end into view. ChatArea
// builds one per view; the poll, checklist and sticker calls take it.
import type { Channel, Message, User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import type { OpenMessageList } from "../conversation";

export interface ContentActionsDeps {
  channel: Channel;
  currentUser: User;
  rpc: RpcCall;
  /** Edits the open channel's loaded messages (a no-op once another channel is open). */
  list: OpenMessageList;
  /** Lists a message the user created (unless already there) and tells the message-sent listeners. */
  announceSent: (message: Message) => void;
  /** Scrolls the list's end smoothly into view on the next frame. */
  scrollToEnd: () => void;
  playSentSound: () => void;
}

/** Replaces one loaded message through `change`; nothing when it is not listed. */
export function editListedMessage(list: OpenMessageList, id: string, change: (message: Message) => Message): void {
  list.editMessages((current) =>
    current.some((message) => message.id === id)
      ? current.map((message) => (message.id === id ? { ...message, ...change(message) } : message))
      : current,
  );
}
