// What the parts around the message list share while one conversation is
// open: the reply target, the open menus and dialogs, selection mode and the
// search bar. The composer, the row actions, the header and the Escape order
// read and write it; a channel switch resets it.
import type { Message, User } from "../server/records";
import { createStore, type Store } from "../widgets/createStore";

export interface ContextMenuAt {
  msgId: string;
  x: number;
  y: number;
}

export interface DeleteRequest {
  msgIds: string[];
  hasMine: boolean;
  hasOther: boolean;
}

/** A poll or checklist editor: for a new one (messageId null) or for a listed message. */
export interface ContentEditorRequest {
  kind: "poll" | "checklist";
  messageId: string | null;
}

/** A profile panel over the conversation: the direct peer's, or any member's. */
export interface ShownProfile {
  person: User;
  directPeer: boolean;
}

export interface ChatViewState {
  replyTarget: Message | null;
  contextMenu: ContextMenuAt | null;
  deleteRequest: DeleteRequest | null;
  selectionMode: boolean;
  selectedIds: ReadonlySet<string>;
  searchOpen: boolean;
  /** The message the forward dialog is open for. */
  forwardMessage: Message | null;
  infoPanelOpen: boolean;
  /** The profile panel the header, the info panel or a sender's avatar opened. */
  profile: ShownProfile | null;
  /** The id of the message edited in place. */
  editingId: string | null;
  /** Bumped to ask the composer to take the focus (Reply does). */
  composerFocusRequest: number;
  contentEditor: ContentEditorRequest | null;
  /** The message whose quick-reaction picker is open (one at a time). */
  reactionPickerFor: string | null;
}

export function initialChatViewState(): ChatViewState {
  return {
    replyTarget: null,
    contextMenu: null,
    deleteRequest: null,
    selectionMode: false,
    selectedIds: new Set(),
    searchOpen: false,
    forwardMessage: null,
    infoPanelOpen: false,
    profile: null,
    editingId: null,
    composerFocusRequest: 0,
    contentEditor: null,
    reactionPickerFor: null,
  };
}

export type ChatViewStore = Store<ChatViewState>;

export function createChatViewStore(): ChatViewStore {
  return createStore(initialChatViewState());
}
