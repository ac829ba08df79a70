// The two halves of a room controller: the state the view reads, and the
// operations it calls.
import type { OpenChatDM, OpenChatRoom } from "../server/featureRecords";
import type { OpenChatRoomController } from "./types";

type StateKeys = {
  [K in keyof OpenChatRoomController]: OpenChatRoomController[K] extends (...args: never[]) => unknown ? never : K;
}[keyof OpenChatRoomController];

export type OpenChatRoomState = Pick<OpenChatRoomController, StateKeys>;

/** The operations half: what the view and the dialogs ask of the room. */
export type OpenChatRoomOperations = Omit<OpenChatRoomController, StateKeys>;

export function initialRoomState(
  roomId: string,
  isDM: boolean,
  room: OpenChatRoom | null,
  dm: OpenChatDM | null,
): OpenChatRoomState {
  return withClosed({
    roomId,
    isDM,
    room: isDM ? null : room,
    dm: isDM ? dm : null,
    me: (isDM ? dm?.me : room?.me) ?? null,
    items: [],
    blocked: new Set(),
    reachedStart: false,
    loading: true,
    gone: false,
    removedNotice: null,
    errorText: null,
    pinned: [],
    needsHandOver: false,
    peerTyping: false,
    mineTick: 0,
    closed: false,
  });
}

/** `closed` follows the DM for DMs and the room for rooms. */
export function withClosed(state: OpenChatRoomState): OpenChatRoomState {
  const closed = (state.isDM ? state.dm?.closed : state.room?.closed) ?? false;
  return closed === state.closed ? state : { ...state, closed };
}
